// The purge's worker: lists the log folder, checks each old entry and removes it through the
// folder's descriptor; its failures come back to the flush as lines.
#include "foundation/DailyLogPurge.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>

#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/LogMailCopy.h"
#include "platform/FolderEntries.h"
#include "platform/LogText.h"
#include "platform/Status.h"

namespace dailylog::purge {
namespace {

// Shared between start's worker and the flush thread under mutex. running keeps a second purge
// from starting while one runs, and lines holds its warnings until takeLines.
struct Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    std::vector<std::string> lines;
};

// Kept by every worker too: one still running at the program's end outlives this file's statics.
const std::shared_ptr<Shared>& shared() {
    static const std::shared_ptr<Shared> kept = std::make_shared<Shared>();
    return kept;
}

// A stem opening with eight digits is dated by them. Any other name goes by the log-mail copy's
// rule, and an empty day marks it as undated.
std::string dayOfLogName(const std::string& stem) {
    if (stem.size() >= 8 &&
        std::all_of(stem.begin(), stem.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return stem.substr(0, 8);
    return logmailcopy::dayOf(stem);
}

std::vector<std::string> purgeFolder(const std::filesystem::path& folder, const std::string& shownFolder,
                                     const std::string& cutOff) {
    std::vector<std::string> lines;
    const platform::folderentries::Folder listed(folder);
    for (const std::string& name : listed.names()) {
        struct stat checked {};
        // Entries that are not regular files, or whose stat fails, stay even when their names look
        // old.
        if (!isOld(name, cutOff) || !listed.statOf(name, checked) || !S_ISREG(checked.st_mode)) continue;
        const int error = listed.removeChecked(name, checked);
        // Gone, or another entry in its place meanwhile: nothing to say.
        if (error == 0 || error == ENOENT || error == ESTALE) continue;
        // Each other failure becomes one warning line, naming the folder as shown to the user.
        lines.push_back("Warning: Old log file not deleted: " + platform::errnoText(error) + ": " +
                        platform::logtext::visible(shownFolder + name) + " |Sub: Lib_Public:TraceLogForce");
    }
    return lines;
}

}  // namespace

bool isOld(const std::string& name, const std::string& cutOff) {
    if (!platform::folderentries::isPlainName(name) || name.size() < 4 ||
        VBA::LCase(name.substr(name.size() - 4)) != ".log")
        return false;
    // A name of exactly ".log" leaves an empty stem, so it gets no day and is never removed.
    const std::string day = dayOfLogName(name.substr(0, name.size() - 4));
    // Days compare as strings, which orders equal-length digit texts as their numbers.
    return !day.empty() && day < cutOff;
}

void start(const std::filesystem::path& folder, const std::string& shownFolder, const std::string& cutOff) {
    const std::shared_ptr<Shared> state = shared();
    {
        const std::lock_guard lock(state->mutex);
        // A start while a purge runs does nothing and is not queued.
        if (state->running) return;
        state->running = true;
    }
    // The worker keeps its own copies of the shared state and of its arguments, so it may outlive
    // the caller.
    auto work = [state, folder, shownFolder, cutOff] {
        std::vector<std::string> lines = purgeFolder(folder, shownFolder, cutOff);
        const bool failed = !lines.empty();
        {
            const std::lock_guard lock(state->mutex);
            for (std::string& line : lines) state->lines.push_back(std::move(line));
            state->running = false;
        }
        state->ended.notify_all();
        // Only a purge with warnings asks for a flush on the main thread, so they are logged
        // without waiting for the next line.
        if (QCoreApplication* application = QCoreApplication::instance(); failed && application)
            QMetaObject::invokeMethod(
                application, [] { Lib_Public::TraceLogForce("Lib_Public:TraceLogForce"); },
                Qt::QueuedConnection);
    };
    // If no thread can start, running is cleared so a later start can try again.
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        const std::lock_guard lock(state->mutex);
        state->running = false;
    }
}

std::vector<std::string> takeLines() {
    const std::lock_guard lock(shared()->mutex);
    // Taking empties the list, so each warning is logged once.
    return std::exchange(shared()->lines, {});
}

bool waitIdle(int ms) {
    std::unique_lock lock(shared()->mutex);
    // Returns false when a purge is still running after ms milliseconds.
    return shared()->ended.wait_for(lock, std::chrono::milliseconds(ms), [] { return !shared()->running; });
}

}  // namespace dailylog::purge
