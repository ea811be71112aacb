// The launcher as a real process in its own program folder, beside stub main programs.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/process/Process.h"
#include "tests/support/Programs.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace proc = platform::process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::StubStart;

namespace {

// Windows-style program folder the launcher runs in. The trailing backslash lets file names be
// appended directly, as in the expected command and log paths.
const char* kProgramFolder = "C:\\Program Files\\Aerolune Relaytone\\";

// What one launcher process left behind: its exit code, whether it ended on a signal, its standard
// error text, and the wall time since the given start.
struct LauncherRun {
    int exitCode = -1;
    bool crashed = false;
    std::string errors;
    std::chrono::milliseconds took{0};
};

// Splits text into lines, each ending in CRLF. Text after the last CRLF is dropped and flagged by
// the check below. Example: "a\r\nb\r\n" gives {"a","b"}, and begin ends at 6, the text's size.
std::vector<std::string> linesOf(const std::string& crlfText) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = crlfText.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(crlfText.substr(begin, end - begin));
    EXPECT_EQ(begin, crlfText.size()) << "every line ends with CRLF";
    return lines;
}

// The lines of one full run, in order, stamped from the given day and hour on: eight, and
// between "After Boucle" and "After Taskkill" the ending of the main program's copies (texts
// after the stamp, as patterns).
void expectFullRun(const std::vector<std::string>& lines, size_t first, const std::string& dayHour,
                   const std::string& command, const std::vector<std::string>& taskkill = {}) {
    // Matches the given day and hour, any minute and second, then ": ". For example "2026-03-10
    // 08" matches "2026-03-10 08:00:20: ".
    const std::string stamp = dayHour + R"(:\d\d:\d\d: )";
    // A run with no copies to end has eight lines: a rule, Start Boucle, After Boucle, After
    // Taskkill, Shell, End, a rule and an empty line. Each taskkill step adds one line.
    std::vector<std::string> expected = {"==========================", stamp + "Start Boucle",
                                         stamp + "After Boucle"};
    for (const std::string& step : taskkill) expected.push_back(stamp + step);
    for (const std::string& line :
         {stamp + "After Taskkill",
          stamp + "Shell: " + std::regex_replace(command, std::regex(R"([\\.])"), R"(\$&)"), stamp + "End",
          std::string("=========================="), std::string()})
        expected.push_back(line);
    // Asserted so the indexing below stays inside the lines read.
    ASSERT_GE(lines.size(), first + expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[first + i], std::regex(expected[i])))
            << "line " << first + i << ": " << lines[first + i];
}

// The two lines of a copy that closed when asked.
std::vector<std::string> closedWhenAsked(int pid) {
    // Dot and parentheses are escaped so the executable name and the pid match literally, for
    // example "AL3_Relaytone.exe (pid 4321)".
    const std::string copy = R"(AL3_Relaytone\.exe \(pid )" + std::to_string(pid) + R"(\))";
    return {"Taskkill: Close asked: " + copy, "Taskkill: " + copy + " closed"};
}

// User and system CPU time of a running process, in clock ticks (100 a second).
long cpuTicks(qint64 pid) {
    // The command name in /proc/<pid>/stat sits in parentheses and may itself hold spaces or ')'.
    // The last ')' therefore marks where the numeric fields begin.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    // A missing process gives an empty text and so -1.
    if (close == std::string::npos) return -1;
    // close + 2 skips ") ", so the first field read is field 3. Counting from 3 makes fields 14
    // and 15 the user and system times.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

}  // namespace

class Launcher : public support::SiteTest {
protected:
    // The variable is set in this test process's environment. Every launcher started through
    // startLauncher takes a copy of it from the system environment.
    void SetUp() override {
        ::setenv("AL3_STUB_RECORD", "1", 1);
        fs::create_directories(drive.root() / "Program Files" / "Aerolune Relaytone");
        folder = drive.host(kProgramFolder);
    }
    // Stubs started here are ended with no grace period. Then anything still running under the
    // drive root is ended, such as main programs a launcher restarted.
    void TearDown() override {
        for (proc::Pid pid : started) proc::endProcess(pid, 0ms);  // reaps our own children
        support::endProgramsUnder(drive.root());
    }

    // The copy's name matters: the launcher recognizes its own other copies by image name, as the
    // first test shows with its _Bx name.
    fs::path install(const fs::path& where, const std::string& launcherName = "AL3_Relaytone_Launcher") {
        return support::copyProgram(support::builtProgram("AL3_Relaytone_Launcher"), where, launcherName);
    }
    fs::path stub(const fs::path& where, const std::string& name) {
        return support::copyProgram(support::stubProgram(), where, name);
    }
    // The pid is kept for TearDown even when the start fails. The failure is reported with its
    // reason.
    proc::Pid runStub(const fs::path& program, const std::vector<std::string>& arguments = {}) {
        const proc::Started s = proc::start({program.string(), arguments, ""});
        EXPECT_TRUE(s.ok()) << s.reason;
        started.push_back(s.pid);
        return s.pid;
    }

    // AL3_CLOCK is the launcher's start time as "YYYY-MM-DD HH:MM:SS", which its log stamps and
    // monthly file follow. AL3_ANSWERS answers its dialogs. With display false the display
    // variables are removed, so the launcher runs without a display.
    void startLauncher(QProcess& process, const fs::path& launcher, const QStringList& args,
                       const std::string& clock, const std::string& answers = "", bool display = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AL3_CLOCK", QString::fromStdString(clock));
        env.insert("AL3_ANSWERS", QString::fromStdString(answers));
        if (!display) {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        }
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(launcher.string()), args);
        ASSERT_TRUE(process.waitForStarted());
    }
    // Waits up to 60 s. The time taken is counted from the given start, so a process finished
    // after another still reports its whole run.
    LauncherRun finish(QProcess& process, std::chrono::steady_clock::time_point since) {
        LauncherRun run;
        EXPECT_TRUE(process.waitForFinished(60000));
        run.took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
        run.crashed = process.exitStatus() == QProcess::CrashExit;
        run.exitCode = process.exitCode();
        run.errors = process.readAllStandardError().toStdString();
        return run;
    }
    LauncherRun launch(const fs::path& launcher, const QStringList& args, const std::string& clock,
                       const std::string& answers = "", bool display = true) {
        QProcess process;
        const auto since = std::chrono::steady_clock::now();
        startLauncher(process, launcher, args, clock, answers, display);
        return finish(process, since);
    }
    // One log per month, named by "YYYY-MM", in the launcher's folder.
    std::vector<std::string> logLines(const fs::path& where, const std::string& month) {
        return linesOf(support::readBytes(where / ("AL3_Relaytone_Launcher_" + month + ".Log")));
    }

    fs::path folder;
    std::vector<proc::Pid> started;
};

// The main program runs in the launcher's folder, beside a program of the same name in another
// folder, one with another name, and one whose name is the launcher's name short one letter. Only
// the first must get SIGTERM and be restarted with /Base=Current. A second launcher of the same
// image, started 4 s later, must be ended by the first.
TEST_F(Launcher, RestartsOnlyTheMainProgramOfItsOwnFolderAndEndsItsOwnCopies) {
    const fs::path mainProgram = stub(folder, "AL3_Relaytone");
    const proc::Pid oldMain = runStub(mainProgram);
    const proc::Pid otherInstall = runStub(stub(drive.root() / "Other Install", "AL3_Relaytone"));
    const proc::Pid otherName = runStub(stub(folder, "AL3_Relaytone_Keep"));
    // A one-letter cousin of the launcher's two-letter name: not its image.
    const proc::Pid cousin = runStub(stub(folder, "AL3_Relaytone_Launcher_B"));
    // The two-letter suffix makes the cousin above differ from the launcher's image by one letter.
    const fs::path launcher = install(folder, "AL3_Relaytone_Launcher_Bx");

    QProcess first, second;
    const auto since = std::chrono::steady_clock::now();
    startLauncher(first, launcher, {}, "2026-03-10 08:00:00");
    std::this_thread::sleep_for(4s);  // its 20 s run past the first one's end
    startLauncher(second, launcher, {"/Veille=True"}, "2026-04-10 08:00:00");
    std::this_thread::sleep_for(6s);
    // At 100 ticks a second, fewer than 100 ticks over about ten seconds means the launcher's wait
    // does not spin.
    EXPECT_LT(cpuTicks(first.processId()), 100) << "ten seconds of waiting cost under a second of CPU";
    const LauncherRun run = finish(first, since);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.crashed);
    EXPECT_GE(run.took, 22s) << "20 s before the kill and 2 s after it";
    EXPECT_LT(run.took, 30s);
    expectFullRun(logLines(folder, "2026-03"), 0, "2026-03-10 08",
                  std::string(kProgramFolder) + "AL3_Relaytone.exe /Base=Current", closedWhenAsked(oldMain));
    // Ten lines: the eight of a full run plus two for the one copy closed.
    EXPECT_EQ(logLines(folder, "2026-03").size(), 10u);

    // A process ended by SIGTERM reports 128 + SIGTERM.
    EXPECT_EQ(proc::exitCode(oldMain), 128 + SIGTERM) << "the running main program is asked to close";
    for (proc::Pid survivor : {otherInstall, otherName, cousin})
        EXPECT_EQ(proc::exitCode(survivor), proc::StillActive) << survivor;
    // The first recorded start is oldMain, started by runStub; the second is the launcher's
    // restart.
    ASSERT_TRUE(support::eventually([&] { return support::stubStarts(mainProgram).size() == 2; }, 5s));
    const StubStart restarted = support::stubStarts(mainProgram)[1];
    EXPECT_EQ(restarted.arguments, std::vector<std::string>{"/Base=Current"});
    EXPECT_EQ(proc::exitCode(restarted.pid), proc::StillActive);

    ASSERT_TRUE(second.waitForFinished(5000)) << "the other copy of its image is ended";
    // The second launcher, with an April clock, was killed by the first. Its April log holds only
    // the rule and Start Boucle.
    EXPECT_EQ(second.exitStatus(), QProcess::CrashExit);
    const auto ended = logLines(folder, "2026-04");
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_TRUE(std::regex_match(ended[1], std::regex(R"(2026-04-10 08:00:\d\d: Start Boucle)")));
}

// /test shows the command in a dialog, written to standard error as "[dialog] title | text |
// answer" with the answer "ok" from AL3_ANSWERS. /VEILLE=true is passed on as /Veille=True.
TEST_F(Launcher, TestSwitchShowsTheCommandAndStandbyIsPassedOnWithNoMainProgramRunning) {
    const fs::path mainProgram = stub(folder, "AL3_Relaytone");
    const LauncherRun run = launch(install(folder), {"/test", "/VEILLE=true"}, "2026-05-02 23:59:50", "ok");

    EXPECT_EQ(run.exitCode, 0);
    const std::string command = std::string(kProgramFolder) + "AL3_Relaytone.exe /Base=Current /Veille=True";
    EXPECT_NE(run.errors.find("[dialog] Relaytone Launcher | Application à lancer: " + command + " | ok"),
              std::string::npos)
        << run.errors;
    // The month of the start names the file, though the run ends in the next one.
    const auto lines = logLines(folder, "2026-05");
    // Eight lines, because no copy of the main program was running to be ended.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(lines[1].starts_with("2026-05-02 23:59:5")) << lines[1];
    // The run starts at 23:59:50, and its Shell line is stamped after midnight of the next day.
    EXPECT_TRUE(lines[4].starts_with("2026-05-03 00:00:1")) << lines[4];
    EXPECT_TRUE(lines[4].ends_with(": Shell: " + command)) << lines[4];
    ASSERT_TRUE(support::eventually([&] { return support::stubStarts(mainProgram).size() == 1; }, 5s));
    EXPECT_EQ(support::stubStarts(mainProgram)[0].arguments,
              (std::vector<std::string>{"/Base=Current", "/Veille=True"}));
}

// The lonely folder has no main program, and it already has a March log. Its launcher has an April
// clock and no display. It starts first but is finished after runOne, so the two overlap.
TEST_F(Launcher, RunsOfAMonthAppendToOneFileAndAFailedStartIsLoggedWithoutADisplay) {
    stub(folder, "AL3_Relaytone");
    const fs::path lonely = drive.root() / "No Main Program";
    // Earlier-month content, to show that the April run leaves the March file untouched.
    support::writeWindowsFile(lonely / "AL3_Relaytone_Launcher_2026-03.Log", "earlier month\n");
    const std::string march = support::readBytes(lonely / "AL3_Relaytone_Launcher_2026-03.Log");

    QProcess newMonth;
    const auto since = std::chrono::steady_clock::now();
    startLauncher(newMonth, install(lonely), {}, "2026-04-01 00:00:05", "", false);
    const LauncherRun runOne = launch(install(folder), {}, "2026-03-10 08:00:00");
    const LauncherRun failed = finish(newMonth, since);
    const LauncherRun runTwo = launch(install(folder), {}, "2026-03-20 09:00:00");

    EXPECT_EQ(runOne.exitCode, 0);
    EXPECT_EQ(runTwo.exitCode, 0);
    const auto lines = logLines(folder, "2026-03");
    // Eighteen lines: the first run's eight, then the second run's ten.
    ASSERT_EQ(lines.size(), 18u);
    const std::string command = std::string(kProgramFolder) + "AL3_Relaytone.exe /Base=Current";
    expectFullRun(lines, 0, "2026-03-10 08", command);
    // The second run finds the copy the first one started.
    const auto starts = support::stubStarts(folder / "AL3_Relaytone");
    ASSERT_GE(starts.size(), 1u);
    expectFullRun(lines, 8, "2026-03-20 09", command, closedWhenAsked(starts[0].pid));

    // A failed start still ends with exit code 0. Its April log has nine lines: the Shell line is
    // followed by "Err: Shell failed (2): " and a reason, then End.
    EXPECT_EQ(failed.exitCode, 0) << failed.errors;
    EXPECT_EQ(support::readBytes(lonely / "AL3_Relaytone_Launcher_2026-03.Log"), march);
    const auto april = logLines(lonely, "2026-04");
    ASSERT_EQ(april.size(), 9u);
    EXPECT_TRUE(april[4].ends_with(": Shell: C:\\No Main Program\\AL3_Relaytone.exe /Base=Current"));
    EXPECT_TRUE(
        std::regex_match(april[5], std::regex(R"(2026-04-01 00:00:\d\d: Err: Shell failed \(2\): .+)")))
        << april[5];
    EXPECT_TRUE(april[6].ends_with(": End"));
}

// One copy obeys SIGTERM and the other ignores it. The deaf copy gets SIGKILL after 10 s of grace,
// so the run takes at least 20 + 10 + 2 s. The log has the eight lines of a full run plus four
// Taskkill lines.
TEST_F(Launcher, ACopyDeafToTheCloseIsKilledOnceTheGracePeriodHasPassed) {
    const fs::path mainProgram = stub(folder, "AL3_Relaytone");
    const proc::Pid obeying = runStub(mainProgram);
    const proc::Pid deaf = runStub(mainProgram, {"--ignore-term"});
    const LauncherRun run = launch(install(folder), {}, "2026-03-10 08:00:00");

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(proc::exitCode(obeying), 128 + SIGTERM);
    EXPECT_EQ(proc::exitCode(deaf), 128 + SIGKILL);
    EXPECT_GE(run.took, 32s) << "20 s, 10 s of grace for the deaf copy, then 2 s";
    EXPECT_LT(run.took, 40s);

    const auto lines = logLines(folder, "2026-03");
    ASSERT_EQ(lines.size(), 12u);
    const std::string stamp = R"(2026-03-10 08:00:\d\d: Taskkill: )";
    const auto copy = [](proc::Pid pid) {
        return R"(AL3_Relaytone\.exe \(pid )" + std::to_string(pid) + R"(\))";
    };
    // Both asked first, in the order the system lists them, then what became of each.
    for (const auto& [from, patterns] : std::vector<std::pair<size_t, std::vector<std::string>>>{
             {3, {stamp + "Close asked: " + copy(obeying), stamp + "Close asked: " + copy(deaf)}},
             {5,
              {stamp + copy(obeying) + " closed",
               stamp + copy(deaf) + " still running after 10 s: killed"}}}) {
        // Inside each pair the order is not fixed. Each pattern only needs to match one of the two
        // lines at from and from + 1.
        for (const std::string& pattern : patterns)
            EXPECT_TRUE(std::regex_match(lines[from], std::regex(pattern)) ||
                        std::regex_match(lines[from + 1], std::regex(pattern)))
                << pattern << "\n"
                << lines[from] << "\n"
                << lines[from + 1];
    }
    EXPECT_TRUE(lines[7].ends_with(": After Taskkill")) << lines[7];
    // Three starts: the two stubs started here, then the launcher's restart.
    EXPECT_TRUE(support::eventually([&] { return support::stubStarts(mainProgram).size() == 3; }, 5s));
}

// Another account that may write the program folder put a link in the month's file's place: the
// launcher runs as ever, writes nothing through the link and says so on standard error.
TEST_F(Launcher, AMonthlyLogSwappedForALinkIsRefusedAndWhatItLeadsToIsLeftAsItWas) {
    stub(folder, "AL3_Relaytone");
    const fs::path victim = drive.root() / "root-owned.sh";
    support::writeWindowsFile(victim, "#!/bin/sh\necho safe\n");
    const std::string before = support::readBytes(victim);
    // A symbolic link with the March log's name points at another file. The launcher must write
    // nothing through it, leave the link in place, report it on standard error, and still start
    // the main program.
    fs::create_symlink(victim, folder / "AL3_Relaytone_Launcher_2026-03.Log");

    const LauncherRun run = launch(install(folder), {}, "2026-03-10 08:00:00");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(support::readBytes(victim), before);
    EXPECT_TRUE(fs::is_symlink(folder / "AL3_Relaytone_Launcher_2026-03.Log"));
    EXPECT_NE(run.errors.find("AL3_Relaytone_Launcher: Log refused, a symbolic link: " +
                              std::string(kProgramFolder) + "AL3_Relaytone_Launcher_2026-03.Log"),
              std::string::npos)
        << run.errors;
    ASSERT_TRUE(
        support::eventually([&] { return support::stubStarts(folder / "AL3_Relaytone").size() == 1; }, 5s));
}

// The batch runner's rule before the start: what another account could have put under the main
// program's name, in its folder or above, is never started, and the monthly log says why.
TEST_F(Launcher, WhatAnotherAccountCouldHavePutThereIsNotStartedAndTheLogSaysWhy) {
    // Each case plants one reason to refuse: a folder open to all (0777), a group-writable folder
    // with setgid (02775), a sticky world-writable parent (01777), a program others may write
    // (0757), a program that is a link, or one owned by another user. Each run logs a Shell line,
    // then "Err: Shell refused: " with the path and reason, then End: nine lines, and no start.
    const bool root = ::geteuid() == 0;
    const fs::path elsewhere = drive.root() / "Elsewhere";
    const fs::path trusted = stub(elsewhere, "AL3_Relaytone");
    struct Case {
        std::string folder;  // under the C: root
        std::function<void(const fs::path& folder, const fs::path& program)> plant;
        std::string refused;  // the Windows path refused, and why
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"Open", [](const fs::path& f, const fs::path&) { fs::permissions(f, fs::perms(0777)); },
         "C:\\Open: writable by group or others"},
        {"Group", [](const fs::path& f, const fs::path&) { fs::permissions(f, fs::perms(02775)); },
         "C:\\Group: writable by group or others"},
        {"Shared\\Relaytone",
         [](const fs::path& f, const fs::path&) { fs::permissions(f.parent_path(), fs::perms(01777)); },
         "C:\\Shared: writable by group or others"},
        {"Writable", [](const fs::path&, const fs::path& p) { fs::permissions(p, fs::perms(0757)); },
         "C:\\Writable\\AL3_Relaytone.exe: writable by group or others"},
        {"Linked",
         [&](const fs::path&, const fs::path& p) {
             fs::remove(p);
             fs::create_symlink(trusted, p);
         },
         "C:\\Linked\\AL3_Relaytone.exe: a symbolic link"},
        {"Theirs", [](const fs::path&, const fs::path& p) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0); },
         "C:\\Theirs\\AL3_Relaytone.exe: owned by user 65534", true},
    };
    std::vector<std::pair<const Case*, fs::path>> runs;
    std::vector<std::unique_ptr<QProcess>> launchers;
    const auto since = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        // Giving a file to another user takes root, so that case is skipped otherwise.
        if (c.needsRoot && !root) continue;
        const fs::path where = drive.host("C:\\" + c.folder + "\\");
        const fs::path program = stub(where, "AL3_Relaytone");
        const fs::path launcher = install(where);
        // The plant runs after both copies are in place, so it changes the folder or the program
        // that is already there.
        c.plant(where, program);
        launchers.push_back(std::make_unique<QProcess>());
        // All launchers run at the same time, so their 20 s waits overlap instead of adding up.
        startLauncher(*launchers.back(), launcher, {}, "2026-03-10 08:00:00");
        runs.emplace_back(&c, where);
    }
    // Finished in the order started, each checked against its own folder's March log.
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& [c, where] = runs[i];
        EXPECT_EQ(finish(*launchers[i], since).exitCode, 0) << c->folder;
        const auto lines = logLines(where, "2026-03");
        ASSERT_EQ(lines.size(), 9u) << c->folder;
        EXPECT_TRUE(lines[4].ends_with(": Shell: C:\\" + c->folder + "\\AL3_Relaytone.exe /Base=Current"))
            << lines[4];
        EXPECT_TRUE(std::regex_match(
            lines[5], std::regex(R"(2026-03-10 08:00:\d\d: Err: Shell refused: )" +
                                 std::regex_replace(c->refused, std::regex(R"([\\.])"), R"(\$&)"))))
            << c->folder << ": " << lines[5];
        EXPECT_TRUE(lines[6].ends_with(": End")) << lines[6];
        EXPECT_TRUE(support::stubStarts(where / "AL3_Relaytone").empty()) << c->folder;
    }
    EXPECT_TRUE(support::stubStarts(trusted).empty());
}
