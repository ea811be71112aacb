// Monthly launcher log: named and stamped through the clock seam, so AL3_CLOCK moves it.
#include "launcher/LauncherLog.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/SafeOpen.h"
#include "platform/WinPath.h"
#include "platform/WriteAll.h"

namespace {

// Fills the format with year, month, day, hour, minute and second in that order. A format naming
// fewer fields, such as "%04d-%02d", ignores the rest. 32 bytes hold the 19 characters of the
// longest stamp used here plus the terminator.
std::string stamp(const char* format, const platform::LocalTimeFields& t) {
    char text[32];
    std::snprintf(text, sizeof text, format, t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}  // namespace

// The month comes from the clock seam, so moving the clock with AL3_CLOCK also changes which
// monthly file is opened.
LauncherLog::LauncherLog() {
    const std::string name =
        "AL3_Relaytone_Launcher_" + stamp("%04d-%02d", platform::clock::localNow()) + ".Log";
    const std::string file = platform::winpath::programFolder() + name;
    // O_APPEND puts each write at the current end, even when another process appends to the same
    // file.
    file_ = platform::safeopen::forWriting(platform::winpath::toHost(file), O_CREAT | O_APPEND, 0666);
    // errno is read straight after the failed open. Only a link refusal is reported; any other
    // failure leaves the log closed without a word.
    if (!file_ && platform::safeopen::isLinkRefusal(errno))
        std::fprintf(stderr, "AL3_Relaytone_Launcher: Log refused, a symbolic link: %s\n", file.c_str());
}

void LauncherLog::WriteLine(const std::string& text) {
    // While the file is closed every line is dropped, so callers need not check whether the open
    // worked.
    if (!file_) return;
    (void)platform::writeAll(file_.get(), platform::cp1252::fromUtf8(text) + "\r\n");
}

void LauncherLog::WriteDated(const std::string& text) {
    // The stamp and the text are joined with no separator, so the caller supplies any leading
    // blank.
    WriteLine(stamp("%04d-%02d-%02d %02d:%02d:%02d", platform::clock::localNow()) + text);
}
