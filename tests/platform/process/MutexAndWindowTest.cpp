// The named mutex and the window lookup, between real processes of one install and C: root.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <QtCore/qtestsupport_core.h>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/NamedMutex.h"
#include "platform/process/RuntimeFolder.h"
#include "platform/process/WindowLookup.h"
#include "tests/support/NoSessionEnvironment.h"
#include "tests/support/Programs.h"
#include "tests/support/TempSite.h"

namespace proc = platform::process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The stub holding a title or a mutex; its first line of output says how it went.
class Holder {
public:
    // asNobody: run as the user nobody, for a root test.
    Holder(const std::string& option, const fs::path& driveC, bool asNobody = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AL3_DRIVE_C", QString::fromStdString(driveC.string()));
        process_.setProcessEnvironment(env);
        const QString stub = QString::fromStdString(support::stubProgram().string());
        if (asNobody)
            process_.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", stub,
                                       QString::fromStdString(option)});
        else
            process_.start(stub, {QString::fromStdString(option)});
        process_.waitForStarted();
        process_.waitForReadyRead(10000);
        firstLine_ = process_.readLine().trimmed().toStdString();
    }
    ~Holder() {
        process_.kill();
        process_.waitForFinished();
    }
    const std::string& firstLine() const { return firstLine_; }
    // What it wrote to its standard error until the part appeared (or a bound passed).
    std::string errorsUntil(const std::string& part) {
        std::string errors;
        support::eventually(
            [&] {
                process_.waitForReadyRead(10);
                errors += process_.readAllStandardError().toStdString();
                return errors.find(part) != std::string::npos;
            },
            5s);
        return errors;
    }
    QProcess& process() { return process_; }
    proc::Pid pid() const { return proc::Pid(process_.processId()); }

private:
    QProcess process_;
    std::string firstLine_;
};

// The endpoint of this process's own window, which findWindow never returns.
proc::FoundWindow ownWindow() {
    for (const auto& entry : fs::directory_iterator(proc::runtimeFolder()))
        if (entry.path().filename().string().starts_with("w-")) return {0, 0, entry.path().string()};
    return {};
}

}  // namespace

class MutexAndWindow : public support::SiteTest {};

TEST_F(MutexAndWindow, MutexExistsWhileAnyHolderLives) {
    {
        proc::NamedMutex first("Aerolune 3.4");
        ASSERT_TRUE(first.isOpen());
        EXPECT_FALSE(first.alreadyExisted());
        proc::NamedMutex second("Aerolune 3.4");
        EXPECT_TRUE(second.alreadyExisted());
        EXPECT_FALSE(proc::NamedMutex("Aerolune 3.5").alreadyExisted());
        Holder sameRoot("--mutex=Aerolune 3.4", drive.root());
        EXPECT_EQ(sameRoot.firstLine(), "existed");
        Holder otherRoot("--mutex=Aerolune 3.4", drive.root() / "other");
        EXPECT_EQ(otherRoot.firstLine(), "new") << "another C: root is another site";
    }
    Holder afterwards("--mutex=Aerolune 3.4", drive.root());
    EXPECT_EQ(afterwards.firstLine(), "new");
    EXPECT_TRUE(proc::NamedMutex("Aerolune 3.4").alreadyExisted());
}

TEST_F(MutexAndWindow, FindsAnotherCopysWindowNeverItsOwnAndAsksItToQuit) {
    const std::string title = "Aerolune: Relaytone - 1.0 - Radio Été";
    proc::TitledWindow own(title, [] {});
    ASSERT_TRUE(own.isListening());
    EXPECT_FALSE(proc::findWindow(title)) << "its own window is not a previous copy";

    Holder elsewhere("--title=" + title, drive.root() / "other");
    Holder older("--title=" + title, drive.root());
    ASSERT_EQ(older.firstLine(), "listening");
    const auto found = proc::findWindow(title);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, older.pid());
    EXPECT_EQ(found->handle, older.pid());
    EXPECT_FALSE(proc::findWindow("Aerolune: Relaytone"));

    EXPECT_TRUE(proc::postQuit(*found));
    ASSERT_TRUE(older.process().waitForFinished(10000)) << "asked to quit, it is gone";
    EXPECT_EQ(older.process().exitCode(), 0);
    EXPECT_FALSE(proc::findWindow(title));
    EXPECT_EQ(elsewhere.process().state(), QProcess::Running);
}

TEST_F(MutexAndWindow, OnlyANameThatNamesAProcessIsAWindow) {
    const std::string title = "Aerolune: Relaytone - Radio";
    const std::string prefix = "w-" + proc::nameDigest(title) + "-";
    const std::string strays[] = {"x-1", "-1", "12", "+12-1", " 12-1", "99999999999999999999-1", "-5-1"};
    for (const std::string& stray : strays) std::ofstream(proc::runtimeFolder() / (prefix + stray));
    EXPECT_FALSE(proc::findWindow(title));
    Holder older("--title=" + title, drive.root());
    ASSERT_EQ(older.firstLine(), "listening");
    const auto found = proc::findWindow(title);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, older.pid());
    for (const std::string& stray : strays)
        EXPECT_TRUE(fs::exists(proc::runtimeFolder() / (prefix + stray))) << stray;
}

TEST_F(MutexAndWindow, AWindowLeftByAKilledProcessIsNotFound) {
    const std::string title = "Relaytone Launcher";
    Holder killed("--title=" + title, drive.root());
    ASSERT_EQ(killed.firstLine(), "listening");
    ::kill(killed.process().processId(), SIGKILL);
    killed.process().waitForFinished();
    EXPECT_FALSE(proc::findWindow(title));
    for (const auto& entry : fs::directory_iterator(proc::runtimeFolder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("w-")) << "stale endpoint kept";
}

// Without XDG_RUNTIME_DIR the processes of a user meet in a private folder of the home's state
// folder, which no other account can reach. Only when the home offers none, in the temporary
// folder's stable name, which every user may make first: there only the user's own private folder
// serves, anything else is refused with one line.
class RuntimeFallback : public MutexAndWindow {
protected:
    // What the settling said on standard error.
    static std::string settle() {
        testing::internal::CaptureStderr();
        proc::settleRuntimeDirectory();
        return testing::internal::GetCapturedStderr();
    }
    static std::string runtimeVariable() {
        const char* value = std::getenv("XDG_RUNTIME_DIR");
        return value ? value : "(unset)";
    }

    const support::NoSessionEnvironment environment{drive.root()};
    const fs::path &temporary = environment.temporary, &home = environment.home;
    const fs::path& stable = environment.stableName;
};

TEST_F(RuntimeFallback, WhatAnotherAccountPutInTheTemporaryFolderChangesNothing) {
    // Made first for everyone to write, by another account where the test may.
    fs::create_directory(stable);
    fs::permissions(stable, fs::perms::all);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(stable.c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(settle(), "");
    const fs::path base = home / ".local" / "state" / "al3-runtime";
    EXPECT_EQ(runtimeVariable(), base.string());
    for (const fs::path& made : {home / ".local", home / ".local" / "state", base}) {
        struct stat info {};
        ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_uid, ::geteuid()) << made;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
    EXPECT_TRUE(fs::is_empty(stable));
    EXPECT_EQ(proc::runtimeRefusal(), "");

    // A second copy, started without the first one's environment, meets it there.
    proc::NamedMutex first("Aerolune 3.4");
    ASSERT_TRUE(first.isOpen());
    EXPECT_EQ(proc::runtimeFolder().parent_path(), base);
    ::unsetenv("XDG_RUNTIME_DIR");
    Holder second("--mutex=Aerolune 3.4", drive.root());
    EXPECT_EQ(second.firstLine(), "existed");
}

// Without a usable home, the temporary folder: a name there that is not the user's own private
// folder is passed over for the next, whatever made it; nothing is made through a link.
TEST_F(RuntimeFallback, WithoutAUsableHomeTheFirstTemporaryNameThatIsTheUsersOwnServes) {
    fs::permissions(home, fs::perms(0777));
    const fs::path target = drive.root() / "target", next = stable.string() + "-1";
    fs::create_directories(target);
    const struct {
        std::string what;
        std::function<void()> plant;
        bool passedOver;
        bool needsRoot = false;
    } cases[] = {
        {"nothing", [] {}, false},
        {"the user's own private folder",
         [&] {
             fs::create_directory(stable);
             fs::permissions(stable, fs::perms::owner_all);
         },
         false},
        {"the user's own folder others may read",
         [&] {
             fs::create_directory(stable);
             fs::permissions(stable, fs::perms(0755));
         },
         true},
        {"another user's folder",
         [&] {
             fs::create_directory(stable);
             fs::permissions(stable, fs::perms::all);
             ASSERT_EQ(::chown(stable.c_str(), 65534, 65534), 0);
         },
         true, true},
        {"a link to a folder of ours", [&] { fs::create_directory_symlink(target, stable); }, true},
        {"a file", [&] { std::ofstream(stable) << "kept"; }, true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        c.plant();
        const fs::file_type planted = fs::symlink_status(stable).type();
        EXPECT_EQ(settle(), "") << c.what;
        EXPECT_EQ(runtimeVariable(), (c.passedOver ? next : stable).string()) << c.what;
        EXPECT_EQ(proc::runtimeRefusal(), "") << c.what;
        EXPECT_EQ(proc::runtimeFolder().parent_path(), c.passedOver ? next : stable) << c.what;
        EXPECT_TRUE(proc::NamedMutex("Aerolune 3.4").isOpen()) << c.what;
        EXPECT_TRUE(fs::is_empty(target)) << c.what << ": nothing made through the link";
        if (c.passedOver) {
            EXPECT_EQ(fs::symlink_status(stable).type(), planted) << c.what << ": left as it was";
        }
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(stable);
        fs::remove_all(next);
    }
}

// Only when every name it may try was taken first does the user have no runtime folder.
TEST_F(RuntimeFallback, EveryTemporaryNameTakenLeavesNoneWithOneLine) {
    fs::permissions(home, fs::perms(0777));
    for (int n = 0; n < 16; ++n)
        std::ofstream(n == 0 ? stable : fs::path(stable.string() + "-" + std::to_string(n)));
    const std::string line =
        "Err: Runtime folder refused: " + home.string() + " is writable by group or others; " +
        stable.string() +
        " is no folder (and the 15 names after it): no named mutex and no window lookup, so a "
        "second copy cannot be found";
    EXPECT_EQ(settle(), line + "\n");
    EXPECT_EQ(proc::runtimeRefusal(), line);
    EXPECT_EQ(runtimeVariable(), "(unset)");
    EXPECT_EQ(proc::runtimeFolder(), fs::path());
    EXPECT_FALSE(proc::NamedMutex("Aerolune 3.4").isOpen());
}

// However deep the home, its private folder serves, though a window's socket path is then too
// long for a socket's address: another process finds the window and asks it to quit.
TEST_F(RuntimeFallback, AHomeOfAnyDepthKeepsItsPrivateFolderAndItsWindowsAreFound) {
    fs::create_directory(stable);  // taken first, for everyone to write
    fs::permissions(stable, fs::perms::all);
    for (const size_t length : {40u, 60u, 160u}) {
        const fs::path deep = home / std::string(length - home.string().size() - 1, 'd');
        ASSERT_EQ(deep.string().size(), length);
        fs::create_directory(deep, home);
        ::setenv("HOME", deep.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(settle(), "") << length;
        EXPECT_EQ(runtimeVariable(), (deep / ".local" / "state" / "al3-runtime").string()) << length;

        const std::string title = "Aerolune: Relaytone - " + std::to_string(length);
        Holder older("--title=" + title, drive.root());
        ASSERT_EQ(older.firstLine(), "listening") << length;
        const auto found = proc::findWindow(title);
        ASSERT_TRUE(found) << length;
        EXPECT_EQ(found->pid, older.pid());
        EXPECT_GT(found->endpoint.size(), 107u) << "a socket address holds no path this long";
        EXPECT_TRUE(proc::postQuit(*found));
        ASSERT_TRUE(older.process().waitForFinished(10000)) << length;
        EXPECT_FALSE(proc::findWindow(title)) << length;

        proc::TitledWindow own(title, [] {});
        EXPECT_TRUE(own.isListening()) << length;
        EXPECT_TRUE(fs::is_empty(stable)) << "never used";
    }
}

TEST_F(RuntimeFallback, AnotherUserPassesOverAFolderSomeoneElseMadeAtItsName) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
    const fs::path theirs = temporary / "al3-runtime-65534";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::owner_all);
    // Its home is this test's, which it may not enter.
    Holder nobody("--mutex=Aerolune 3.4", drive.root(), true);
    EXPECT_EQ(nobody.firstLine(), "new");
    struct stat info {};
    ASSERT_EQ(::lstat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_TRUE(fs::is_empty(theirs));
    ASSERT_EQ(::lstat((theirs.string() + "-1").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(MutexAndWindow, AQuitThatTakesTheWindowDownRunsAfterTheMessageWasRead) {
    // As the program's shut-down does: its own event loops run (the connection is deleted by
    // them) and the window goes, all inside the quit.
    auto window = std::make_unique<std::optional<proc::TitledWindow>>();
    int quits = 0;
    window->emplace("Aerolune: Relaytone - 1.0 - Radio", [&] {
        ++quits;
        QEventLoop shutDown;
        QTimer::singleShot(50, &shutDown, &QEventLoop::quit);
        shutDown.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->reset();
    });
    ASSERT_TRUE((*window)->isListening());
    const proc::FoundWindow self = ownWindow();
    ASSERT_FALSE(self.endpoint.empty());
    ASSERT_TRUE(proc::postQuit(self));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 5000));
    EXPECT_FALSE(window->has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}
