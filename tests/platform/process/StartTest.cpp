// Starting programs, documents and batch files from argument lists; exit codes and waits.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "platform/process/Process.h"
#include "platform/process/RuntimeFolder.h"
#include "tests/support/Programs.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace proc = platform::process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Start : public support::SiteTest {
protected:
    // A desktop opener alone on the PATH that writes what it was given to the returned file.
    fs::path desktopOpenerOnly() {
        const fs::path tools = drive.root() / "tools";
        const fs::path seen = drive.root() / "opened.txt";
        fs::create_directories(tools);
        // The script prints each argument it gets on a line of its own and overwrites the seen
        // file on every run, so a later start replaces what an earlier one wrote.
        std::ofstream(tools / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << seen.string() << "'\n";
        // owner_all includes the execute bit; without it the script could not be run from PATH.
        fs::permissions(tools / "xdg-open", fs::perms::owner_all);
        ::setenv("PATH", tools.c_str(), 1);
        return seen;
    }
    // The third field is the working folder, left empty here; a stub given neither an exit nor a
    // sleep argument keeps running, as the reaping test shows.
    proc::Started startStub(std::vector<std::string> arguments) {
        return proc::start({support::stubProgram().string(), std::move(arguments), ""});
    }
};

// Each code must come back from the wait and again later from exitCode, so it is kept after the
// child has been collected; 255 is the largest code a process can report.
TEST_F(Start, ExitCodesComeBackAfterTheWait) {
    const struct {
        std::vector<std::string> args;
        int32_t code;
    } cases[] = {{{"--exit=0"}, 0}, {{"--exit=7"}, 7}, {{"--exit=255"}, 255}, {{"--sleep-ms=50"}, 0}};
    for (const auto& c : cases) {
        const proc::Started started = startStub(c.args);
        ASSERT_TRUE(started.ok()) << started.reason;
        // A started process reports a shell code above 32, which no failure case below reaches
        // (they use 2 to 31).
        EXPECT_GT(proc::shellCode(started), 32);
        EXPECT_EQ(proc::waitForExit(started.pid, 10s), c.code) << c.args[0];
        EXPECT_EQ(proc::exitCode(started.pid), c.code) << "the code stays readable";
    }
}

TEST_F(Start, WaitEndsWithStillActiveAtTheTimeOutOrWhenTold) {
    // A 1.5 s sleep is long enough for the 300 ms time-out and the three callback rounds to end
    // before the stub exits.
    const proc::Started started = startStub({"--sleep-ms=1500"});
    ASSERT_TRUE(started.ok());
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(proc::waitForExit(started.pid, 300ms), proc::StillActive);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, 300ms);
    // This upper bound keeps the test from passing if the wait simply lasted until the child
    // ended.
    EXPECT_LT(waited, 1200ms);

    int asked = 0;
    // With -1 ms there is no time limit; the callback returns true twice and false on its third
    // call, and the test expects exactly three calls before the wait gives up with StillActive.
    EXPECT_EQ(proc::waitForExit(started.pid, -1ms, [&] { return ++asked < 3; }), proc::StillActive);
    EXPECT_EQ(asked, 3);
    // Without a callback, -1 ms waits until the sleeping stub ends, with code 0.
    EXPECT_EQ(proc::waitForExit(started.pid, -1ms), 0);
}

TEST_F(Start, ArgumentsAndFolderNamesWithBlanksAndShellCharactersPassUntouched) {
    // The folder names hold a blank, a semicolon, a command substitution, a backtick and a quote;
    // any of them reaching a shell would break the path or create the pwned file checked below.
    const fs::path folder = drive.root() / "Program Files; $(touch pwned)" / "a`b'c";
    const fs::path stub = support::copyProgram(support::stubProgram(), folder, "my stub");
    ::setenv("AL3_STUB_RECORD", "1", 1);
    const std::vector<std::string> args{"two words", "$(touch pwned)", "a;b|c&&d", "\"quoted\"", "*", ""};
    const std::string windowsPath = "C:\\Program Files; $(touch pwned)\\a`b'c\\my stub";
    const proc::Started started = proc::start({windowsPath, args, "C:\\"});
    ASSERT_TRUE(started.ok()) << started.reason;
    // The child writes the record, so the test polls for up to 5 s rather than reading at once.
    ASSERT_TRUE(support::eventually([&] { return !support::stubStarts(stub).empty(); }, 5s));
    const auto starts = support::stubStarts(stub);
    EXPECT_EQ(starts[0].pid, started.pid);
    // The empty last argument leaves no field behind its tab.
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>(args.begin(), args.end() - 1));
    // No pwned file means that neither the path nor any argument passed through a shell.
    EXPECT_FALSE(fs::exists(drive.root() / "pwned"));
    // This stub has no exit argument and would keep running; endProcess stops it.
    EXPECT_TRUE(proc::endProcess(started.pid, 1s));
}

TEST_F(Start, BatchFileRunsUnderShFromACopyWithoutCarriageReturns) {
    const fs::path marker = drive.root() / "marker.txt";
    // The host names use mixed case while the start below uses all lower case, so the start
    // depends on a case-insensitive lookup.
    const fs::path batch = drive.host("C:\\") / "Vantremo" / "R T" / "AL3_Relaytone job.BAT";
    support::writeWindowsFile(batch,
                              "printf '%s|%s\\n' \"$1\" \"été\" > '" + marker.string() + "'\nexit 4\n");
    // The original bytes are kept to show afterwards that the copy sh runs is made elsewhere and
    // this file stays unchanged.
    const std::string before = support::readBytes(batch);

    const proc::Started started = proc::start({"c:\\vantremo\\r t\\al3_relaytone job.bat", {"one arg"}, ""});
    ASSERT_TRUE(started.ok()) << started.reason;
    // Code 4 and the marker's contents come back only if sh runs every line as written.
    EXPECT_EQ(proc::waitForExit(started.pid, 10s), 4);
    EXPECT_EQ(support::readBytes(marker), "one arg|été\n");
    EXPECT_EQ(support::readBytes(batch), before) << "the dropped file is never touched";
    // The copy the batch file ran from must be gone once it has ended; any entry left in the
    // runtime folder fails the test.
    for (const auto& entry : fs::directory_iterator(proc::runtimeFolder()))
        ADD_FAILURE() << "left in the runtime folder: " << entry.path();
}

// A batch file saved as UTF-8 runs as written; any other is read as Windows-1252, whole: one
// byte that is no UTF-8 makes the file Windows-1252 throughout.
TEST_F(Start, BatchFileTextIsUtf8AsWrittenElseWindows1252) {
    // Every expected name is in UTF-8; the mixed case shows a valid UTF-8 pair being read as two
    // Windows-1252 characters once a lone high byte appears in the file.
    const struct {
        std::string name;
        std::string bytes;
        std::string created;  // the one file name the batch file makes, in UTF-8
    } cases[] = {
        {"utf8", "echo x > 'd\xC3\xA9j\xC3\xA0 \xE2\x82\xAC'\r\n", "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC"},
        {"ansi", "echo x > 'd\xE9j\xE0 \x80'\r\n", "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC"},
        {"mixed", "echo x > 'd\xC3\xA9j\xE0'\r\n", "d\xC3\x83\xC2\xA9j\xC3\xA0"},
    };
    for (const auto& c : cases) {
        const fs::path folder = drive.root() / c.name;
        fs::create_directories(folder);
        std::ofstream(folder / "job.bat", std::ios::binary) << c.bytes;
        // The working folder is the case's own folder, so the relative name in the echo is created
        // there.
        const proc::Started started = proc::start({"C:\\" + c.name + "\\job.bat", {}, "C:\\" + c.name});
        ASSERT_TRUE(started.ok()) << started.reason;
        EXPECT_EQ(proc::waitForExit(started.pid, 10s), 0) << c.name;
        std::vector<std::string> made;
        // Apart from job.bat, only the one created file should be found.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "job.bat") made.push_back(entry.path().filename().string());
        EXPECT_EQ(made, std::vector<std::string>{c.created}) << c.name;
    }
}

// Up to the limit a batch file runs; past it, it is refused as out of memory before a byte is
// read, even a sparse file of gigabytes.
TEST_F(Start, BatchFilesBeyondTheSizeLimitAreRefused) {
    const fs::path marker = drive.root() / "ran.txt";
    const std::string command = "echo ran >> '" + marker.string() + "'\n";
    // One '#' plus L − n − 2 x's, a newline and the n-byte command make exactly L bytes, L being
    // kBatchFileLimit and n the command's length; the comment line keeps the command last.
    const std::string atLimit =
        "#" + std::string(size_t(proc::kBatchFileLimit) - command.size() - 2, 'x') + "\n" + command;
    ASSERT_EQ(atLimit.size(), size_t(proc::kBatchFileLimit));
    std::ofstream(drive.root() / "limit.bat", std::ios::binary) << atLimit;
    // The same text plus one newline, one byte past the limit.
    std::ofstream(drive.root() / "over.bat", std::ios::binary) << atLimit << "\n";
    std::ofstream(drive.root() / "huge.bat", std::ios::binary) << command;
    // 3ull << 30 is 3 GiB; the command stays in the first bytes, so a refusal here shows that the
    // size is checked before anything is read.
    fs::resize_file(drive.root() / "huge.bat", 3ull << 30);

    const proc::Started started = proc::start({"C:\\limit.bat", {}, ""});
    ASSERT_TRUE(started.ok()) << started.reason;
    EXPECT_EQ(proc::waitForExit(started.pid, 10s), 0);
    EXPECT_EQ(support::readBytes(marker), "ran\n");
    for (const char* name : {"C:\\over.bat", "C:\\huge.bat"}) {
        const proc::Started refused = proc::start({name, {}, ""});
        // Both refusals must report code 8 and the byte limit in their reason.
        EXPECT_EQ(proc::shellCode(refused), 8) << name << ": " << refused.reason;
        EXPECT_NE(refused.reason.find("larger than 1048576 bytes"), std::string::npos) << refused.reason;
    }
    // The marker still holds only the line from limit.bat, so neither refused file ran.
    EXPECT_EQ(support::readBytes(marker), "ran\n");
}

// Earlier builds wrote the shell copy to the runtime folder and could leave it there.
TEST_F(Start, ShellCopiesLeftByEarlierBuildsGoOnceTheirWriterIsGone) {
    // A stub that was started and waited for leaves a pid whose process has ended, used below as a
    // writer that is gone.
    const proc::Started ended = startStub({"--exit=0"});
    ASSERT_TRUE(ended.ok());
    ASSERT_EQ(proc::waitForExit(ended.pid, 10s), 0);
    const fs::path folder = proc::runtimeFolder(), elsewhere = drive.root() / "elsewhere.sh";
    std::ofstream(elsewhere) << "kept";
    // The test's own pid is a writer that is still running.
    const std::string dead = std::to_string(ended.pid), alive = std::to_string(::getpid());
    // Copies are named batch-<pid>-<n>.sh; batch-notes.sh carries no pid and must be left alone.
    for (const std::string& name :
         std::vector<std::string>{"batch-" + dead + "-0.sh", "batch-" + alive + "-3.sh", "batch-notes.sh"})
        std::ofstream(folder / name) << "copy";
    // A link with a dead writer's name points outside the folder; its removal must not touch its
    // target.
    fs::create_symlink(elsewhere, folder / ("batch-" + dead + "-1.sh"));

    proc::removeLeftoverBatchCopies();
    EXPECT_FALSE(fs::exists(folder / ("batch-" + dead + "-0.sh")));
    EXPECT_TRUE(fs::exists(folder / ("batch-" + alive + "-3.sh"))) << "its writer still runs";
    EXPECT_TRUE(fs::exists(folder / "batch-notes.sh")) << "not a copy's name";
    EXPECT_EQ(support::readBytes(elsewhere), "kept");
}

TEST_F(Start, FailuresCarryTheShellCodes) {
    fs::create_directories(drive.root() / "Folder");
    std::ofstream(drive.root() / "Folder" / "garbage") << "\x7f"
                                                          "ELF not really";
    fs::permissions(drive.root() / "Folder" / "garbage", fs::perms::owner_all);
    std::ofstream(drive.root() / "Folder" / "notes.txt") << "text";
    ::setenv("PATH", (drive.root() / "nothing-here").c_str(), 1);
    // A missing file in an existing folder gives 2 and a missing folder 3; an executable that is
    // no valid program gives 11, nothing to open it with gives 31, a valid program with a missing
    // working folder gives 3 and an empty name gives 2.
    const struct {
        std::string file;
        std::string folder;
        int32_t code;
    } cases[] = {
        {"C:\\Folder\\missing.exe", "", 2},
        {"C:\\NoFolder\\missing.exe", "", 3},
        {"C:\\Folder\\garbage", "", 11},
        {"C:\\Folder\\notes.txt", "", 31},
        {"https://example.invalid/", "", 31},
        {support::stubProgram().string(), "C:\\NoFolder", 3},
        {"", "", 2},
    };
    for (const auto& c : cases) {
        const proc::Started started = proc::start({c.file, {}, c.folder});
        EXPECT_FALSE(started.ok()) << c.file;
        EXPECT_EQ(proc::shellCode(started), c.code) << c.file << ": " << started.reason;
        EXPECT_FALSE(started.reason.empty());
    }
}

TEST_F(Start, DocumentsGoToTheDesktopOpener) {
    const fs::path seen = desktopOpenerOnly();
    std::ofstream(drive.root() / "Read me.txt") << "text";

    // The name differs in case from the file on disk; the opener receives the host path in its
    // stored case, as the expected line shows.
    const proc::Started document = proc::start({"C:\\read ME.txt", {}, ""});
    ASSERT_TRUE(document.ok()) << document.reason;
    EXPECT_EQ(proc::waitForExit(document.pid, 10s), 0);
    EXPECT_EQ(support::readBytes(seen), (drive.root() / "Read me.txt").string() + "\n");

    // The URL, blank included, reaches the opener as one argument, since the script writes one
    // line for each argument.
    const proc::Started url = proc::start({"https://example.invalid/a b", {}, ""});
    ASSERT_TRUE(url.ok()) << url.reason;
    EXPECT_EQ(proc::waitForExit(url.pid, 10s), 0);
    EXPECT_EQ(support::readBytes(seen), "https://example.invalid/a b\n");
}

// Unlike garbage in FailuresCarryTheShellCodes, these files lack the execute bit; whatever their
// content, each must fail with 11 and never reach the opener.
TEST_F(Start, ProgramsTheSystemCannotRunAreRefusedNeverHandedToTheOpener) {
    const fs::path seen = desktopOpenerOnly();
    const fs::path folder = drive.root() / "Programs";
    fs::create_directories(folder);
    const struct {
        std::string windowsName;
        std::string hostName;
        std::string bytes;
    } cases[] = {
        {"C:\\Programs\\Launcher", "Launcher", "copied from a share"},
        {"C:\\Programs\\image.bin", "image.bin",
         "\x7f"
         "ELF\x02\x01"},
        {"C:\\Programs\\script.sh", "script.sh", "#!/bin/sh\necho run\n"},
    };
    for (const auto& c : cases) {
        std::ofstream(folder / c.hostName, std::ios::binary) << c.bytes;
        fs::permissions(folder / c.hostName, fs::perms::owner_read | fs::perms::owner_write);
        const proc::Started started = proc::start({c.windowsName, {}, ""});
        EXPECT_FALSE(started.ok()) << c.windowsName;
        EXPECT_EQ(proc::shellCode(started), 11) << c.windowsName << ": " << started.reason;
        // The opener creates seen whenever it runs, so seen must still be absent after every case.
        EXPECT_FALSE(fs::exists(seen)) << c.windowsName << " went to the desktop opener";
    }
}

TEST_F(Start, EndedChildrenAreReapedAndEndProcessTerminates) {
    std::vector<proc::Pid> pids;
    // Three stubs that exit at once; each pid stays under /proc until its exit status is
    // collected.
    for (int i = 0; i < 3; ++i) pids.push_back(startStub({"--exit=0"}).pid);
    const proc::Started sleeper = startStub({});
    ASSERT_TRUE(sleeper.ok());
    ASSERT_TRUE(support::eventually(
        [&] {
            // reapFinished is called on each poll, so the check passes only once every ended child
            // has been collected.
            proc::reapFinished();
            for (proc::Pid pid : pids)
                if (fs::exists("/proc/" + std::to_string(pid))) return false;
            return true;
        },
        10s))
        << "an ended child stays a zombie";

    EXPECT_EQ(proc::exitCode(sleeper.pid), proc::StillActive);
    EXPECT_TRUE(proc::endProcess(sleeper.pid, 2s));
    // After endProcess, the code follows the shell convention of 128 plus the signal number for a
    // process ended by SIGTERM.
    EXPECT_EQ(proc::exitCode(sleeper.pid), 128 + SIGTERM);
    // A pid that cannot be followed reads as 0, not StillActive.
    EXPECT_EQ(proc::exitCode(999999999), 0) << "a process that cannot be followed";
}
