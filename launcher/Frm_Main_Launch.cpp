// The launcher's run: the steps in order, each going on whatever became of the one before.
#include "launcher/Frm_Main_Launch.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <QCoreApplication>

#include "launcher/LauncherLog.h"
#include "launcher/MonotonicWait.h"
#include "launcher/TrustedProgram.h"
#include "platform/Dialogs.h"
#include "platform/WinPath.h"
#include "platform/process/ImageName.h"
#include "platform/process/Process.h"

namespace proc = platform::process;
using namespace std::chrono_literals;

namespace {

const std::string kRule = "==========================";
const std::string kMainProgram = "AL3_Relaytone";
const std::string kStandby = "/Veille=True";
// Long enough for the main program's orderly shut-down: workbook, files, windows.
constexpr auto kGrace = 10s;

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 valid arguments for tolower.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The program folder as App.Path gives it: no backslash at the end.
std::string appPath() {
    std::string folder = platform::winpath::programFolder();
    // A trailing backslash is dropped, except on a path of three characters or fewer such as
    // "C:\".
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
}

void StartMainProgram(LauncherLog& log, const std::vector<std::string>& arguments) {
    // programFolder is joined with no separator added, so it has to end with one.
    const std::string program = platform::winpath::programFolder() + kMainProgram;
    // What another account could have put under the program's name never runs.
    if (const ProgramRefusal refusal = untrustedProgram(platform::winpath::toHost(program))) {
        // The refusal's location and reason go to the log, and nothing is started.
        log.WriteDated(": Err: Shell refused: " + refusal.at + ": " + refusal.why);
        return;
    }
    // Starts the program with the arguments as separate items, not the command line that was
    // logged.
    const proc::Started started = proc::start({program, arguments, ""});
    if (!started.ok())
        log.WriteDated(": Err: Shell failed (" + std::to_string(proc::shellCode(started)) +
                       "): " + started.reason);
}

}  // namespace

Frm_Main_Launch::Frm_Main_Launch(std::string commandLine) : commandLine_(std::move(commandLine)) {}

bool Frm_Main_Launch::Holds(const std::string& sw) const {
    // A case-blind substring test, so "/veille=true" matches kStandby, as does any longer switch
    // that contains it.
    return lower(commandLine_).find(lower(sw)) != std::string::npos;
}

void Frm_Main_Launch::Form_Load() {
    LauncherLog log;
    log.WriteLine(kRule);
    log.WriteDated(": Start Boucle");
    // Waits 20 s with events still handled before anything else happens.
    WaitKeepingEvents(20s);
    log.WriteDated(": After Boucle");

    // The running main program is ended before the new one starts, and 2 s more pass after the log
    // line.
    EndMainProgram(log);
    QCoreApplication::processEvents();
    log.WriteDated(": After Taskkill");
    WaitKeepingEvents(2s);

    std::vector<std::string> arguments{"/Base=Current"};
    // Standby is passed on only when the launcher's own command line holds it.
    if (Holds(kStandby)) arguments.push_back(kStandby);
    std::string command = appPath();
    // appPath dropped the final backslash, so one is put back before the program name.
    if (command.back() != '\\') command += '\\';
    command += kMainProgram + ".exe";
    for (const std::string& a : arguments) command += " " + a;

    // Under /Test the full command is shown in a message box before the start.
    if (Holds("/Test"))
        platform::dialogs::MsgBox("Application à lancer: " + command,
                                  platform::dialogs::vbInformation | platform::dialogs::vbOKOnly, Caption);
    log.WriteDated(": Shell: " + command);
    StartMainProgram(log, arguments);
    log.WriteDated(": End");
    log.WriteLine(kRule);
    log.WriteLine("");
    log.Close();
}

void Frm_Main_Launch::EndMainProgram(LauncherLog& log) {
    const std::string image = kMainProgram + ".exe";
    // Asks each process with that image name to close. Only the pids asked here are checked and,
    // later, killed.
    const std::vector<proc::Pid> asked = proc::askToEndByImageName(kMainProgram);
    for (proc::Pid pid : asked)
        log.WriteDated(": Taskkill: Close asked: " + image + " (pid " + std::to_string(pid) + ")");
    // With no process asked, there is nothing to wait for.
    if (asked.empty()) return;
    // Waits up to kGrace and stops early as soon as none of the asked pids still runs.
    WaitKeepingEvents(kGrace, [&] { return proc::stillRunningImage(kMainProgram, asked).empty(); });
    // Whatever still runs after the wait is killed; the returned pids say which.
    const std::vector<proc::Pid> killed = proc::killStillRunningImage(kMainProgram, asked);
    // Each pid that was asked gets one line: closed, or killed after the grace period.
    for (proc::Pid pid : asked) {
        const bool forced = std::find(killed.begin(), killed.end(), pid) != killed.end();
        log.WriteDated(
            ": Taskkill: " + image + " (pid " + std::to_string(pid) + ") " +
            (forced ? "still running after " + std::to_string(kGrace.count()) + " s: killed" : "closed"));
    }
}

void Frm_Main_Launch::Form_Unload() {
    // Exactly our own image: a copy named with a longer suffix ends its own kind, not another's.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    proc::endByImageName(self.filename().string());
}
