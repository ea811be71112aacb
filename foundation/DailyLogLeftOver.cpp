// Lines the log could not write before the program ended (a frozen or failing disk at the stop):
// noted beside the settings, told in one line by the next run's log.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/DailyLog.h"
#include "foundation/DailyLogState.h"
#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "platform/SafeOpen.h"
#include "platform/UniqueFd.h"
#include "platform/WinPath.h"
#include "platform/WriteAll.h"

namespace dailylog {
namespace {

// A disk that stalls holds no stop longer than this.
constexpr std::chrono::seconds kNoteWait{1};
constexpr size_t kNoteBytes = 1024;

std::filesystem::path noteFile() {
    if (PbSDossierSettings.find_first_not_of(' ') == std::string::npos) return {};
    return platform::winpath::toHost(Lib_Public::NomFichierSettings("_LinesLeft", ".txt"));
}

}  // namespace

void noteLinesLeft() {
    const State& s = state();
    const logbuffers::LogList& list = logbuffers::fileBuffer();
    logbuffers::LineLoss left;
    if (s.underWay) {
        left.lines = s.underWay->lines;
        left.from = s.underWay->firstStamp;
        left.to = s.underWay->lastStamp;
    }
    for (const std::string& line : list) left.note(line);
    const std::filesystem::path file = noteFile();
    if (left.empty() || file.empty()) return;
    std::string text =
        "Warning: Log: The last run ended with " + std::to_string(left.lines) + " lines it could not write";
    if (!left.from.empty()) text += ", from " + left.from + " to " + left.to;
    // On a thread of its own: the settings may share the stalled disk.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    std::thread([file, text, written] {
        const platform::UniqueFd fd = platform::safeopen::forWriting(file, O_CREAT | O_TRUNC, 0644);
        if (fd) (void)platform::writeAll(fd.get(), text);
        written->set_value();
    }).detach();
    (void)done.wait_for(kNoteWait);
}

void tellLinesLeftByLastRun() {
    const std::filesystem::path file = noteFile();
    if (file.empty()) return;
    const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return;
    std::string text(kNoteBytes, '\0');
    const ssize_t got = ::read(fd.get(), text.data(), text.size());
    ::unlink(file.c_str());
    if (got <= 0) return;
    text.resize(size_t(got));
    Lib_Public::TraceLog(-1, -1, -1, text, false, -1, nullptr, false);
}

}  // namespace dailylog
