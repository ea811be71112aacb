// Starts the program with its own C: root, answers and clock; reads its log; talks UDP to it.
#include "tests/e2e/support/E2eProgram.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include <grp.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include "tests/support/WindowsFiles.h"

namespace e2e {
namespace fs = std::filesystem;

// The first of the three paths that exists wins; with none of them, the result is empty and
// LD_PRELOAD below gets an empty value.
std::filesystem::path fakeTimeLibrary() {
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
        if (fs::exists(candidate)) return candidate;
    return {};
}

// The environment starts as the test's own, and each option then overrides or removes one part of
// it.
E2eProgram::E2eProgram(const E2eSite& site, ProgramOptions options)
    : site_(site), errorFile_(options.errorFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", options.onDesktop ? "xcb" : "offscreen");
    env.insert("AL3_DRIVE_C", QString::fromStdString(site.root().string()));
    // Removing the variable rather than leaving it keeps a value from the test's own environment
    // from reaching the program.
    if (!options.answers.empty())
        env.insert("AL3_ANSWERS", QString::fromStdString(options.answers));
    else
        env.remove("AL3_ANSWERS");
    if (!options.clock.empty())
        env.insert("AL3_CLOCK", QString::fromStdString(options.clock));
    else
        env.remove("AL3_CLOCK");
    if (!options.locale.empty()) useDesktopLocale(env, options.locale);
    if (!options.timeZone.empty()) env.insert("TZ", QString::fromStdString(options.timeZone));
    // libfaketime reads the offset file again at every reading (no cache) and leaves the monotonic
    // clock real.
    if (!options.wallClockFile.empty()) {
        env.insert("LD_PRELOAD", QString::fromStdString(fakeTimeLibrary().string()));
        env.insert("FAKETIME_TIMESTAMP_FILE", QString::fromStdString(options.wallClockFile.string()));
        env.insert("FAKETIME_NO_CACHE", "1");
        env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        // The sanitizers' runtime would refuse to come after the preloaded library.
        const QString asan = env.value("ASAN_OPTIONS");
        // Existing options are kept and joined with ':': "detect_leaks=0" becomes
        // "detect_leaks=0:verify_asan_link_order=0".
        env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0");
    }
    // Each setting is split at its first '=': "QT_SCALE_FACTOR=2" sets QT_SCALE_FACTOR to "2", and
    // a setting without '=' sets that whole text as a name with an empty value. Set last, these
    // override everything above.
    for (const auto& setting : options.environment) {
        const size_t equals = setting.find('=');
        env.insert(QString::fromStdString(setting.substr(0, equals)),
                   QString::fromStdString(equals == std::string::npos ? "" : setting.substr(equals + 1)));
    }
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(QString::fromStdString(site.programFolder().string()));
    QStringList arguments;
    for (const auto& a : options.arguments) arguments << QString::fromStdString(a);
    // Set before start() so that the child inherits the file from its first write.
    if (!errorFile_.empty()) {
        process_.setStandardErrorFile(QString::fromStdString(errorFile_.string()));
        process_.setStandardOutputFile(QProcess::nullDevice());
    }
    // The modifier runs in the child between fork and exec. SIGTERM blocked there stays pending
    // until the program unblocks it, so the kill at the end of the constructor cannot end the
    // process before the program exists. Groups are dropped first and setuid comes last, since
    // after setuid the process can no longer change its groups; any failure exits with 126 so that
    // the program does not start under the test's account.
    if (options.termAtStart || options.account != 0)
        process_.setChildProcessModifier([termAtStart = options.termAtStart, account = options.account] {
            if (termAtStart) {
                sigset_t term;
                sigemptyset(&term);
                sigaddset(&term, SIGTERM);
                ::sigprocmask(SIG_BLOCK, &term, nullptr);
            }
            if (account != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(account)) != 0 || ::setuid(account) != 0))
                ::_exit(126);
        });
    process_.start(QString::fromStdString((site.programFolder() / "AL3_Relaytone").string()), arguments);
    process_.waitForStarted(10000);
    if (!errorFile_.empty()) {
        process_.setStandardErrorFile(QString::fromStdString(errorFile_.string()));
        process_.setStandardOutputFile(QProcess::nullDevice());
    }
    // Sent only once start() has given the process an id.
    if (options.termAtStart) ::kill(pid_t(process_.processId()), SIGTERM);
}

// A still-running process is killed outright and waited for up to 5 s.
E2eProgram::~E2eProgram() {
    if (!running()) return;
    ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(5000);
}

// A missing log folder sets ec, leaves the iteration empty and yields "". The files are
// concatenated in sorted name order.
std::string E2eProgram::log() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(site_.logFolder(), ec))
        // What another account put under such a name (a folder, a link) is no log of the program.
        if (entry.path().extension() == ".Log" && fs::is_regular_file(entry.symlink_status(ec)))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) text += support::readWindowsFile(file);
    return text;
}

bool E2eProgram::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    return waitForLogTimes(text, 1, timeout);
}

// Occurrences are counted without overlap and counting stops at `times`: "aa" is found once in
// "aaa".
bool E2eProgram::waitForLogTimes(const std::string& text, size_t times, std::chrono::milliseconds timeout) {
    const auto reached = [&] {
        const std::string whole = log();
        size_t found = 0;
        for (size_t at = whole.find(text); at != std::string::npos && found < times;
             at = whole.find(text, at + text.size()))
            ++found;
        return found >= times;
    };
    QElapsedTimer timer;
    timer.start();
    // waitForFinished(50) serves both as the poll interval and as a way to notice an exit, and
    // processEvents lets QProcess update its state. Once the process has ended, the log is read
    // one last time, because lines written just before the exit may not have been seen yet.
    while (timer.elapsed() < timeout.count()) {
        if (reached()) return true;
        if (!running()) return reached();
        process_.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    return false;
}

size_t E2eProgram::logPosition(const std::string& text) const { return log().find(text); }

// nullopt means still running after the timeout, or an exit that was not normal, such as death by
// a signal.
std::optional<int> E2eProgram::waitForExit(std::chrono::milliseconds timeout) {
    if (running() && !process_.waitForFinished(int(timeout.count()))) return std::nullopt;
    if (process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
    return process_.exitCode();
}

std::optional<int> E2eProgram::terminate(std::chrono::milliseconds timeout) {
    if (running()) ::kill(pid_t(process_.processId()), SIGTERM);
    return waitForExit(timeout);
}

// With an error file, the whole file is read again at each call. Otherwise the pipe is drained
// into stderr_, so repeated calls return everything written so far.
std::string E2eProgram::errorOutput() {
    if (!errorFile_.empty()) return support::readBytes(errorFile_);
    stderr_ += process_.readAllStandardError().toStdString();
    return stderr_;
}

// LC_ALL also starts with "LC_", so after this LANG alone decides the locale.
void useDesktopLocale(QProcessEnvironment& env, const std::string& locale) {
    for (const QString& name : env.keys())
        if (name.startsWith("LC_") || name == "LANGUAGE") env.remove(name);
    env.insert("LANG", QString::fromStdString(locale));
}

std::optional<std::string> askTime(uint16_t port, std::chrono::milliseconds timeout) {
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    const std::string query =
        "What time is it ?<Response:127.0.0.1:" + std::to_string(socket.localPort()) + ">";
    socket.writeDatagram(query.data(), qint64(query.size()), QHostAddress::LocalHost, port);
    if (!socket.waitForReadyRead(int(timeout.count()))) return std::nullopt;
    QByteArray reply(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(reply.data(), reply.size());
    return reply.toStdString();
}

// A fresh, unbound socket; the send is given up to 1 s to leave.
void sendDatagram(uint16_t port, const std::string& text) {
    QUdpSocket socket;
    socket.writeDatagram(text.data(), qint64(text.size()), QHostAddress::LocalHost, port);
    socket.waitForBytesWritten(1000);
}

}  // namespace e2e
