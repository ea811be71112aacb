// The log's files and buffers read back for the tests.
#include "tests/support/WrittenLog.h"

#include <algorithm>

#include "foundation/DailyLog.h"
#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "platform/WinPath.h"
#include "tests/support/WindowsFiles.h"

namespace support {
namespace fs = std::filesystem;
namespace {

std::vector<fs::path> dayFiles() {
    std::vector<fs::path> files;
    if (!PbBFrmSetupChargee || PbSDossierLog.empty()) return files;
    std::error_code ec;
    for (fs::directory_iterator it(platform::winpath::toHost(PbSDossierLog), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".Log" && fs::is_regular_file(fs::symlink_status(it->path())))
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void writeLogToFiles(const support::TempDriveC& drive) {
    fs::create_directories(drive.host(kLogFolder));
    PbSDossierLog = kLogFolder;
    PbBFrmSetupChargee = true;
}

std::vector<std::string> loggedLines(const std::string& fragment) {
    dailylog::waitWritten(10000);
    std::vector<std::string> found;
    const auto take = [&](const std::string& line) {
        if (line.find(fragment) != std::string::npos) found.push_back(line);
    };
    for (const fs::path& file : dayFiles()) {
        const std::string text = support::readWindowsFile(file);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            take(text.substr(start, end - start));
    }
    for (const auto* buffer : {&logbuffers::earlyBuffer(), &logbuffers::fileBuffer()})
        for (const std::string& line : *buffer) take(line);
    return found;
}

void clearLogged() {
    // Made durable first: the log gives a file that lost its name only what was not yet durable.
    (void)dailylog::requestDurable(dailylog::nextLine(), "Test");
    dailylog::waitWritten(10000);
    for (const fs::path& file : dayFiles()) fs::remove(file);
    logbuffers::earlyBuffer().clear();
    logbuffers::fileBuffer().clear();
}

}  // namespace support
