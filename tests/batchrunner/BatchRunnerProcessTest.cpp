// The runner as a real process in its own program folder, with batch files dropped while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Programs.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

size_t linesIn(const fs::path& file) {
    const std::string text = support::readBytes(file);
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// Children of the process that ended and were never collected.
int zombieChildrenOf(qint64 parent) {
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size()) continue;
        char state = 0;
        long long ppid = 0;
        if (std::sscanf(text.c_str() + close + 2, "%c %lld", &state, &ppid) == 2 && ppid == parent &&
            state == 'Z')
            ++zombies;
    }
    return zombies;
}

// Whether the process has its handler for the signal in place (SigCgt in /proc/<pid>/status).
bool catchesSignal(qint64 pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// While it lives, the orphans of this process's children become its own (a child subreaper).
class OrphansComeHere {
public:
    OrphansComeHere() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphansComeHere() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    OrphansComeHere(const OrphansComeHere&) = delete;
    OrphansComeHere& operator=(const OrphansComeHere&) = delete;
    // Until every child has ended and been collected (false when one still runs after the
    // limit); meant for once the children the test started itself are collected.
    bool waitForAll(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
            if (ended < 0) return errno == ECHILD;
            if (ended == 0 && std::chrono::steady_clock::now() > deadline) return false;
            if (ended == 0) std::this_thread::sleep_for(10ms);
        }
    }
};

}  // namespace

class BatchRunner : public support::SiteTest {
protected:
    // Every box answered at once from the (empty) script, or really shown and waiting.
    virtual bool scripted() const { return true; }
    // Run by the account nobody instead of the test's own (root).
    virtual bool asNobody() const { return false; }

    void SetUp() override {
        const fs::path program =
            support::copyProgram(support::builtProgram("AL3_Relaytone_API"),
                                 drive.root() / "Program Files" / "RLT API", "AL3_Relaytone_API");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (scripted())
            env.insert("AL3_ANSWERS", "");
        else
            env.remove("AL3_ANSWERS");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Folders of its own, to see what it leaves there.
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::create_directories(temporary);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("TMPDIR", QString::fromStdString(temporary.string()));
        runner.setProcessEnvironment(env);
        if (asNobody()) {
            if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
            for (const fs::path& folder : {runtime, temporary})
                ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            runner.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     QString::fromStdString(program.string())});
        } else {
            runner.start(QString::fromStdString(program.string()), {});
        }
        ASSERT_TRUE(runner.waitForStarted());
    }
    void TearDown() override {
        if (runner.state() != QProcess::NotRunning) {
            runner.kill();
            runner.waitForFinished();
        }
    }
    // Reads what the runner said while the condition is awaited.
    bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        return support::eventually(
            [&] {
                runner.waitForReadyRead(1);
                said += runner.readAllStandardError().toStdString();
                return condition();
            },
            timeout);
    }

    QProcess runner;
    std::string said;
    const fs::path runtime = drive.root() / "run", temporary = drive.root() / "tmp";
};

TEST_F(BatchRunner, StartsDroppedFilesAtEveryPollOnceTheFolderAppearsAndLeavesThemAlone) {
    // Running, and polling a folder that is not there yet.
    ASSERT_TRUE(eventually([&] { return catchesSignal(runner.processId(), SIGTERM); }, 20s)) << said;
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path marker = drive.root() / "ran.txt", other = drive.root() / "other.txt";
    support::writeWindowsFile(folder / "AL3_Relaytone_Job.bat", "echo job >> '" + marker.string() + "'\n");
    support::writeWindowsFile(folder / "Other.bat", "echo other >> '" + other.string() + "'\n");
    fs::create_directories(folder / "AL3_Relaytone_dir.bat");
    const std::string bytes = support::readBytes(folder / "AL3_Relaytone_Job.bat");

    ASSERT_TRUE(eventually([&] { return linesIn(marker) >= 3; }, 20s)) << said;
    EXPECT_EQ(support::readBytes(marker).substr(0, 8), "job\njob\n") << "run without carriage returns";
    const std::string path = "C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_Job.bat";
    EXPECT_NE(said.find("[dialog] AL3_Relaytone_API | FichierBatch: Avant: " + path +
                        " | ok\n"
                        "[dialog] AL3_Relaytone_API | FichierBatch: Après: " +
                        path + " | ok\n"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(support::readBytes(folder / "AL3_Relaytone_Job.bat"), bytes);
    EXPECT_TRUE(fs::is_directory(folder / "AL3_Relaytone_dir.bat"));

    fs::remove(folder / "AL3_Relaytone_Job.bat");
    EXPECT_TRUE(eventually([&] { return zombieChildrenOf(runner.processId()) == 0; }, 5s))
        << "started batch files are collected";
}

// The files (not folders) under the folder: where a copy of a batch file would be left.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory()) files.push_back(it->path());
    return files;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Only what the runner's user wrote in the folder runs, by the name it has there: a name with
// backslashes, a file of another user, a link and a file no batch file is as large as are each
// refused with one line, however many polls meet them, and the queue goes on.
TEST_F(BatchRunner, RunsOnlyItsOwnUsersFilesAsFoundAndSaysEachRefusalOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file or folder of another user needs root";
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path marker = drive.root() / "ran.txt", wrong = drive.root() / "wrong.txt";
    const std::string runsWrong = "echo wrong >> '" + wrong.string() + "'\n";
    fs::create_directories(folder);
    // Saved as UTF-8.
    std::ofstream(folder / "AL3_Relaytone_ok.bat", std::ios::binary)
        << "echo ok >> '" << marker.string() << "'\r\necho utf8 > '" << drive.root().string()
        << "/d\xC3\xA9j\xC3\xA0'\r\n";
    // Read back through Windows paths, this name would climb to the maintenance script.
    support::writeWindowsFile(drive.root() / "Vantremo" / "Maintenance" / "purge.bat", runsWrong);
    support::writeWindowsFile(folder / "AL3_Relaytone\\..\\..\\Maintenance\\purge.bat", runsWrong);
    support::writeWindowsFile(folder / "AL3_Relaytone_nobody.bat", runsWrong);
    ASSERT_EQ(::chown((folder / "AL3_Relaytone_nobody.bat").c_str(), 65534, 65534), 0);
    support::writeWindowsFile(drive.root() / "Elsewhere" / "script.bat", runsWrong);
    fs::create_symlink(drive.root() / "Elsewhere" / "script.bat", folder / "AL3_Relaytone_link.bat");
    support::writeWindowsFile(folder / "AL3_Relaytone_big.bat", runsWrong);
    fs::resize_file(folder / "AL3_Relaytone_big.bat", 3ull << 30);  // sparse: takes no room

    ASSERT_TRUE(eventually([&] { return linesIn(marker) >= 3; }, 20s)) << said;
    EXPECT_FALSE(fs::exists(wrong)) << support::readBytes(wrong);
    EXPECT_TRUE(fs::exists(drive.root() / "d\xC3\xA9j\xC3\xA0")) << "the UTF-8 name as written";
    EXPECT_FALSE(fs::exists(drive.root() / "d\xC3\x83\xC2\xA9j\xC3\x83\xC2\xA0"));
    const std::string refused =
        "AL3_Relaytone_API: Warning: Batch file refused: C:\\Vantremo\\Aerolune\\RLT\\";
    for (const std::string line :
         {"AL3_Relaytone\\x5C..\\x5C..\\x5CMaintenance\\x5Cpurge.bat: a name the runner cannot show as it is",
          "AL3_Relaytone_nobody.bat: owned by user 65534", "AL3_Relaytone_link.bat: a symbolic link",
          "AL3_Relaytone_big.bat: larger than 1048576 bytes"})
        EXPECT_EQ(occurrences(said, refused + line + "\n"), 1u) << line << "\n" << said;
    EXPECT_EQ(occurrences(said, "FichierBatch: Avant: "),
              occurrences(said, "FichierBatch: Avant: C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_ok.bat |"))
        << "no box for a refused file\n"
        << said;
    EXPECT_EQ(runner.state(), QProcess::Running);
}

// A folder others may write into, or another user owns, starts nothing until it is the runner's
// own again; each state is said once.
TEST_F(BatchRunner, AFolderOthersCouldWriteIntoStartsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file or folder of another user needs root";
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path marker = drive.root() / "ran.txt";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0775));
    support::writeWindowsFile(folder / "AL3_Relaytone_ok.bat", "echo ok >> '" + marker.string() + "'\n");
    const std::string refused =
        "AL3_Relaytone_API: Warning: Batch folder refused: C:\\Vantremo\\Aerolune\\RLT: ";

    ASSERT_TRUE(eventually(
        [&] { return said.find(refused + "writable by group or others\n") != std::string::npos; }, 20s))
        << said;
    EXPECT_FALSE(fs::exists(marker));
    // Each step keeps the folder refused until the last.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 0), 0);
    ASSERT_TRUE(
        eventually([&] { return said.find(refused + "owned by user 65534\n") != std::string::npos; }, 20s))
        << said;
    EXPECT_FALSE(fs::exists(marker));
    fs::permissions(folder, fs::perms(0755));
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    ASSERT_TRUE(eventually([&] { return fs::exists(marker); }, 20s)) << said;
    EXPECT_EQ(occurrences(said, "Batch folder refused"), 2u) << said;
}

// Runs a shell command as another local account would, with only the given group.
void asAccount(uid_t user, gid_t group, const std::string& command) {
    QProcess shell;
    shell.start("setpriv", {"--reuid=" + QString::number(user), "--regid=" + QString::number(group),
                            "--clear-groups", "/bin/sh", "-c", QString::fromStdString(command)});
    ASSERT_TRUE(shell.waitForFinished(10000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

// A file that another account may write is never run, neither as it was nor as that account
// rewrote it: all to read and write, or its group's and the runner's files' group the other's.
TEST_F(BatchRunner, AFileAnotherAccountCanRewriteIsNeverRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's writes need root";
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path marker = drive.root() / "ran.txt", wrong = drive.root() / "wrong.txt";
    fs::create_directories(folder);
    fs::permissions(drive.root(), fs::perms(0755));
    support::writeWindowsFile(folder / "AL3_Relaytone_ok.bat", "echo ok >> '" + marker.string() + "'\n");
    const struct {
        const char* name;
        fs::perms mode;
    } cases[] = {{"AL3_Relaytone_all.bat", fs::perms(0666)}, {"AL3_Relaytone_group.bat", fs::perms(0664)}};
    for (const auto& c : cases) {
        support::writeWindowsFile(folder / c.name, "echo as written >> '" + wrong.string() + "'\n");
        ASSERT_EQ(::chown((folder / c.name).c_str(), 0, 65534), 0);
        fs::permissions(folder / c.name, c.mode);
        asAccount(65534, 65534,
                  "echo 'echo rewritten >> " + wrong.string() + "' > '" + (folder / c.name).string() + "'");
    }
    // The runner's own file runs cycle after cycle meanwhile.
    ASSERT_TRUE(eventually([&] { return linesIn(marker) >= 3; }, 20s)) << said;
    EXPECT_FALSE(fs::exists(wrong)) << support::readBytes(wrong);
    for (const auto& c : cases) {
        EXPECT_EQ(occurrences(
                      said, "AL3_Relaytone_API: Warning: Batch file refused: C:\\Vantremo\\Aerolune\\RLT\\" +
                                std::string(c.name) + ": writable by group or others\n"),
                  1u)
            << c.name << "\n"
            << said;
        EXPECT_EQ(support::readBytes(folder / c.name), "echo rewritten >> " + wrong.string() + "\n");
    }
}

// The folder reached through a link, or below a folder others may write (where they could put a
// link in its place), starts nothing, however long its files stay steady; each is said once.
TEST_F(BatchRunner, AFolderOthersCouldReplaceStartsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's folder needs root";
    const fs::path aerolune = drive.root() / "Vantremo" / "Aerolune", folder = aerolune / "RLT";
    const fs::path elsewhere = drive.root() / "Elsewhere", wrong = drive.root() / "wrong.txt";
    fs::create_directories(aerolune);
    support::writeWindowsFile(elsewhere / "AL3_Relaytone_x.bat", "echo wrong >> '" + wrong.string() + "'\n");
    const struct {
        std::string what;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        {"the folder replaced by a link", [&] { fs::create_directory_symlink(elsewhere, folder); },
         "C:\\Vantremo\\Aerolune\\RLT: a symbolic link"},
        {"a folder above that a group may write",
         [&] {
             fs::remove(folder);
             fs::rename(elsewhere, folder);
             fs::permissions(aerolune, fs::perms(0775));
             ASSERT_EQ(::chown(aerolune.c_str(), 0, 65534), 0);
         },
         "C:\\Vantremo\\Aerolune: writable by group or others"},
    };
    for (const auto& c : cases) {
        c.make();
        const std::string line = "AL3_Relaytone_API: Warning: Batch folder refused: " + c.said + "\n";
        ASSERT_TRUE(eventually([&] { return said.find(line) != std::string::npos; }, 20s)) << c.what << said;
        // Long past the quiet time a steady file waits for.
        EXPECT_FALSE(eventually([&] { return fs::exists(wrong); }, 4s)) << c.what;
        EXPECT_EQ(occurrences(said, line), 1u) << c.what << said;
    }
    EXPECT_EQ(said.find("FichierBatch"), std::string::npos) << said;
}

// A batch file written a line at a time, half a second apart, only ever runs whole.
TEST_F(BatchRunner, AFileWrittenSlowlyRunsOnlyWhole) {
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path batch = folder / "AL3_Relaytone_slow.bat", marker = drive.root() / "lines.txt";
    fs::create_directories(folder);
    // Polling already, so that it meets the file at every stage.
    ASSERT_TRUE(eventually([&] { return catchesSignal(runner.processId(), SIGTERM); }, 20s)) << said;
    {
        std::ofstream out(batch);
        for (const char* line : {"1", "2", "3", "4"}) {
            out << "echo " << line << " >> '" << marker.string() << "'\n" << std::flush;
            std::this_thread::sleep_for(500ms);  // the writer's pace, not a wait for the runner
        }
    }
    ASSERT_TRUE(eventually([&] { return linesIn(marker) >= 8; }, 20s)) << said;
    const std::string lines = support::readBytes(marker);
    std::string whole;
    while (whole.size() < lines.size()) whole += "1\n2\n3\n4\n";
    EXPECT_EQ(lines, whole.substr(0, lines.size())) << said;
}

// A batch file that runs on after the runner stopped has its copy to the end, and no copy of it is
// on disk at any time.
TEST_F(BatchRunner, NoCopyOfABatchFileStaysBehindAfterAStop) {
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path batch = folder / "AL3_Relaytone_long.bat";
    const fs::path started = drive.root() / "started", release = drive.root() / "release",
                   finished = drive.root() / "finished";
    // Started once: it takes itself away, then waits (bounded) to be released.
    support::writeWindowsFile(
        batch, "rm '" + batch.string() + "'\necho $$ > '" + started.string() + "'\ni=0\nwhile [ ! -e '" +
                   release.string() +
                   "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\necho done > '" +
                   finished.string() + "'\n");
    ASSERT_TRUE(eventually([&] { return fs::exists(started); }, 20s)) << said;
    EXPECT_EQ(filesUnder(runtime), std::vector<fs::path>{}) << "while it runs";
    EXPECT_EQ(filesUnder(temporary), std::vector<fs::path>{});

    ::kill(pid_t(runner.processId()), SIGTERM);
    ASSERT_TRUE(runner.waitForFinished(10000));
    EXPECT_EQ(filesUnder(runtime), std::vector<fs::path>{}) << "after the stop";
    EXPECT_EQ(filesUnder(temporary), std::vector<fs::path>{});
    EXPECT_FALSE(fs::exists(finished));
    std::ofstream(release).flush();
    EXPECT_TRUE(support::eventually([&] { return support::readBytes(finished) == "done\n"; }, 20s))
        << "the batch file ran to its end after the runner stopped";
}

TEST_F(BatchRunner, TerminationClosesWithoutTheQuitQuestion) {
    // A signal before the runner listens for it would end it the system's way, not its own.
    ASSERT_TRUE(eventually([&] { return catchesSignal(runner.processId(), SIGTERM); }, 20s)) << said;
    ::kill(pid_t(runner.processId()), SIGTERM);
    ASSERT_TRUE(runner.waitForFinished(10000));
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 0);
    said += runner.readAllStandardError().toStdString();
    EXPECT_EQ(said.find("Voulez-vous quitter"), std::string::npos) << said;
}

// The runner under an account of its own, whose group has other members.
class BatchRunnerOfItsOwnAccount : public BatchRunner {
protected:
    bool asNobody() const override { return true; }
};

TEST_F(BatchRunnerOfItsOwnAccount, AFileItsGroupMayWriteIsNeverRunThoughItsOwn) {
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT", output = drive.root() / "out";
    const fs::path marker = output / "ran.txt", wrong = output / "wrong.txt";
    const fs::path own = folder / "AL3_Relaytone_own.bat", shared = folder / "AL3_Relaytone_shared.bat";
    fs::create_directories(folder);
    fs::create_directories(output);
    support::writeWindowsFile(own, "echo ok >> '" + marker.string() + "'\n");
    support::writeWindowsFile(shared, "echo as written >> '" + wrong.string() + "'\n");
    fs::permissions(shared, fs::perms(0664));
    for (const fs::path& path :
         {output, folder.parent_path().parent_path(), folder.parent_path(), folder, own, shared})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    // Another member of the runner's group rewrites it.
    asAccount(4242, 65534, "echo 'echo rewritten >> " + wrong.string() + "' > '" + shared.string() + "'");

    ASSERT_TRUE(eventually([&] { return linesIn(marker) >= 3; }, 20s)) << said;
    EXPECT_FALSE(fs::exists(wrong)) << support::readBytes(wrong);
    EXPECT_EQ(
        occurrences(said,
                    "AL3_Relaytone_API: Warning: Batch file refused: "
                    "C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_shared.bat: writable by group or others\n"),
        1u)
        << said;
    struct stat info {};
    ASSERT_EQ(::stat(marker.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << "run as the runner's account";
}

// Nobody answers: the boxes are on screen, each in its own nested event loop.
class BatchRunnerOnScreen : public BatchRunner {
protected:
    bool scripted() const override { return false; }
};

TEST_F(BatchRunnerOnScreen, AStopWhileTheBeforeBoxIsOpenStartsNoBatchFileAndExitsCleanly) {
    // What the runner leaves running when it ends comes to this process, to be waited for.
    const OrphansComeHere adopter;
    const fs::path folder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
    const fs::path marker = drive.root() / "ran.txt";
    for (const char* name : {"AL3_Relaytone_A.bat", "AL3_Relaytone_B.bat"})
        support::writeWindowsFile(folder / name, "echo ran >> '" + marker.string() + "'\n");
    // Many poll periods past the quiet time: the first "Avant" box is up and waits for its OK.
    ASSERT_FALSE(eventually([&] { return fs::exists(marker); }, 4s)) << said;

    ::kill(pid_t(runner.processId()), SIGTERM);
    ASSERT_TRUE(runner.waitForFinished(10000));
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 0);
    said += runner.readAllStandardError().toStdString();
    EXPECT_NE(
        said.find(
            "Warning: Stop by signal: open box closed with its default answer (ok): AL3_Relaytone_API | "
            "FichierBatch: Avant: C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_"),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("Après"), std::string::npos) << said;
    EXPECT_TRUE(adopter.waitForAll(10s)) << "a batch file started at the end still runs";
    EXPECT_FALSE(fs::exists(marker)) << support::readBytes(marker);
}
