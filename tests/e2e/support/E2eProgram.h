// The real AL3_Relaytone started as a process on a fixture site, watched from outside.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>

#include <sys/types.h>

#include "tests/e2e/support/E2eSite.h"

namespace e2e {

struct ProgramOptions {
    std::string answers;  // AL3_ANSWERS, empty for none
    std::string clock;    // AL3_CLOCK start instant, empty for the real time
    std::vector<std::string> arguments;
    std::string locale;  // the desktop's LANG ("fr_FR.UTF-8"), empty for the test's own
    // SIGTERM sent as the process starts, kept blocked until the program lets it in: it
    // arrives before anything of the program exists.
    bool termAtStart = false;
    // Standard error goes to this file instead of a pipe (standard output nowhere): the programs
    // it starts, which inherit both, write on after it has ended.
    std::filesystem::path errorFile;
    // On the X display of the test's environment (a desktop of its own) instead of offscreen.
    bool onDesktop = false;
    // The wall clock under libfaketime, set by this file while the program runs (an offset such
    // as "+0" or "-1h", read at every reading); the tick keeps the real time.
    std::filesystem::path wallClockFile;
    std::string timeZone;  // TZ, empty for the test's own (UTC)
    // More of the desktop's environment ("QT_SCALE_FACTOR=2", a session bus), set last.
    std::vector<std::string> environment;
    // Run by this account (user and group of that number, no other group) instead of the
    // test's own (root); 0 for the test's own.
    uid_t account = 0;
};

// Options whose AL3_CLOCK starts the program's clock at the instant ("YYYY-MM-DD HH:MM:SS").
inline ProgramOptions startingAt(const std::string& instant) {
    ProgramOptions options;
    options.clock = instant;
    return options;
}
// libfaketime's library, empty when the faketime package is not installed.
std::filesystem::path fakeTimeLibrary();

// The environment of a desktop whose locale is LANG alone (no LC_ALL, LC_* or LANGUAGE).
void useDesktopLocale(QProcessEnvironment& env, const std::string& locale);

class E2eProgram {
public:
    E2eProgram(const E2eSite& site, ProgramOptions options = {});
    ~E2eProgram();  // ends the process by its id if it still runs

    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // The day's log (every regular .Log file of the log folder, in name order) as UTF-8 text.
    std::string log() const;
    // Waits until the log holds the text; false on time-out or when the process ended first.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the start-up's last line: the program serves its stations.
    bool waitForStartUp(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return waitForLog("Traitement des données non encore traitées: End", timeout);
    }
    // The same, until the log (shared by every copy on the site) holds the text that many times.
    bool waitForLogTimes(const std::string& text, size_t times,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Position of the first line holding the text, or npos.
    size_t logPosition(const std::string& text) const;

    // Sends SIGTERM and waits for the exit; the exit code, or nullopt on time-out or crash.
    std::optional<int> terminate(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // What the program wrote to standard error (the answered boxes among others).
    std::string errorOutput();

private:
    const E2eSite& site_;
    QProcess process_;
    std::string stderr_;
    std::filesystem::path errorFile_;
};

// One datagram from a fresh loopback socket; returns the first reply within the time-out.
std::optional<std::string> askTime(uint16_t port,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
void sendDatagram(uint16_t port, const std::string& text);

}  // namespace e2e
