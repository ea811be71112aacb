// Whole-file replacement and copies: durable, and what a writer ended halfway leaves is cleaned.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace fs = std::filesystem;
namespace atomicfile = platform::atomicfile;

namespace {

// The number of a process that has ended.
pid_t endedProcess() {
    // The child leaves at once and waitpid reaps it before its number is returned, so the number
    // names a process that has ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class AtomicFile : public support::SiteTest {};

TEST_F(AtomicFile, OnlyTheTemporariesOfEndedWritersFromBeforeThisRunAreRemoved) {
    // Three writer numbers: a process that has ended, this test's parent, which runs as long as
    // the test does, and this process.
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getppid());
    const std::string ours = std::to_string(::getpid());
    enum Age { Old, Fresh };
    struct Case {
        std::string name;
        Age age;
        bool removed;
    };
    // Read together, the cases remove only old entries named dot, base name, writer number, digit
    // counter, .tmp, or dot, base name, .copy-, digits; the live parent's number, a fresh time or
    // any break in the pattern keeps the entry.
    const Case cases[] = {
        {".AL3_Relaytone.Ini." + ended + ".3.tmp", Old, true},
        {".Global.xls." + ended + ".1.tmp", Old, true},
        {".Global.xls." + ours + ".7.tmp", Old, true},  // an earlier process had our number
        {".20261210.Log.copy-3125117342", Old, true},   // an earlier version's copy
        {".Global.xls." + running + ".1.tmp", Old, false},
        {".Global.xls." + ended + ".2.tmp", Fresh, false},
        {".20261210.Log.copy-77", Fresh, false},
        {"Global.xls." + ended + ".1.tmp", Old, false},
        {".Global.xls." + ended + ".tmp", Old, false},
        {".Global.xls." + ended + ".x1.tmp", Old, false},
        {".Global.xls.-" + ended + ".1.tmp", Old, false},
        {"." + ended + ".1.tmp", Old, false},
        {".Global.xls.copy-", Old, false},
        {"notes.tmp", Old, false},
    };
    const fs::path folder = drive.root() / "Settings";
    fs::create_directories(folder);
    // Old entries sit two hours back and Fresh ones an hour ahead, so each is plainly before or
    // after the start of this run.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
    for (const Case& c : cases) {
        std::ofstream(folder / c.name) << "half a file";
        fs::last_write_time(folder / c.name, c.age == Old ? longAgo : later);
    }
    // A folder and a symbolic link that fit the leftover pattern; both must stay, so only regular
    // files are removed.
    fs::create_directory(folder / (".Folder." + ended + ".1.tmp"));
    fs::last_write_time(folder / (".Folder." + ended + ".1.tmp"), longAgo);
    fs::create_symlink(folder / "notes.tmp", folder / (".Link." + ended + ".1.tmp"));

    std::vector<fs::path> failed;
    // Returns the paths it removed; those it could not remove go into failed.
    const std::vector<fs::path> removed = atomicfile::removeLeftovers(folder, failed);
    EXPECT_TRUE(failed.empty());
    size_t expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
        if (c.removed) {
            ++expected;
            EXPECT_NE(std::find(removed.begin(), removed.end(), folder / c.name), removed.end()) << c.name;
        }
    }
    // Exactly the four removed cases are listed, so neither the folder nor the link was counted.
    EXPECT_EQ(removed.size(), expected);
    EXPECT_TRUE(fs::is_directory(folder / (".Folder." + ended + ".1.tmp")));
    EXPECT_TRUE(fs::is_symlink(folder / (".Link." + ended + ".1.tmp")));

    // A missing folder yields an empty list.
    EXPECT_TRUE(atomicfile::removeLeftovers(drive.root() / "NoSuchFolder", failed).empty());
}

TEST_F(AtomicFile, ACopyLandsWholeUnderItsNameAndLeavesNoTemporary) {
    const fs::path source = drive.root() / "a.xls", target = drive.root() / "b.xls";
    std::string bytes(70000, '\0');
    // char(i * 7) wraps modulo 256, e.g. i = 37 gives 259, stored as 3, so a shifted or cut copy
    // would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    std::ofstream(source, std::ios::binary) << bytes;
    std::ofstream(target, std::ios::binary) << "older";
    ASSERT_EQ(atomicfile::copy(source, target), 0);
    EXPECT_TRUE(support::readBytes(target) == bytes);
    // A failed copy returns the errno value and leaves the existing target as it was.
    EXPECT_EQ(atomicfile::copy(drive.root() / "missing.xls", target), ENOENT);
    EXPECT_TRUE(support::readBytes(target) == bytes);
    size_t files = 0;
    // Only a.xls and b.xls remain, so neither copy left a temporary beside them.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(drive.root())) ++files;
    EXPECT_EQ(files, 2u);
}

}  // namespace

// The mode of a new file is asked from a writer thread (a workbook export, an HTTP answer) while
// this one makes files: asking never takes the umask away from them, even for a moment.
TEST_F(AtomicFile, AskingTheNewFileModeLeavesTheUmaskToFilesMadeMeanwhile) {
    // Under umask 022 a file asked for as 0666 comes out 0644, the mode newFileMode must report.
    const mode_t before = ::umask(022);
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::thread asker([&] {
        while (!stop) {
            EXPECT_EQ(atomicfile::newFileMode(), mode_t(0644));
            ++asked;
        }
    });
    int worldWritable = 0;
    // At least 2000 files, and more until the other thread has asked 2000 times, so the two
    // overlap.
    for (int i = 0; i < 2000 || asked < 2000; ++i) {
        // Fifty names are reused, each removed first so open truly creates the file and the umask
        // applies.
        const fs::path file = drive.root() / ("made" + std::to_string(i % 50));
        fs::remove(file);
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) {
            ADD_FAILURE() << file << ": " << std::strerror(errno);
            break;
        }
        ::close(fd);
        worldWritable += (fs::status(file).permissions() & fs::perms::others_write) != fs::perms::none;
    }
    // Joined before the umask is restored, so every check of the asker ran under 022.
    stop = true;
    asker.join();
    ::umask(before);
    EXPECT_EQ(worldWritable, 0);
}
