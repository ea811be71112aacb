// What another account may leave in the log folder: names the purge must not follow, and entries
// in the day's file's place, which are moved aside and never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/DailyLog.h"
#include "tests/foundation/DailyLogFixture.h"
#include "tests/support/Mounts.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using Lib_Public::TraceLog;
using namespace dailylogtest;

namespace {

constexpr uid_t kOtherUser = 4242;

bool isOwnPlainFile(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
           info.st_nlink == 1;
}

// The entries of the folder whose name begins so.
std::vector<fs::path> entriesStartingWith(const fs::path& folder, const std::string& start) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(start)) found.push_back(entry.path());
    return found;
}

// A name read back from the listing is acted on in the folder it was read from: a backslash, ".."
// or a link planted as a folder never lead the purge elsewhere.
TEST_F(DailyLog, ThePurgeRemovesOnlyTheEntriesItListedNeverWhatTheirNamesLeadTo) {
    const fs::path secret = drive.root() / "Private";
    fs::create_directories(secret);
    for (const char* name : {"victim.log", "20200101.log", "link.log"})
        std::ofstream(secret / name) << "secret";
    fs::create_directories(logFolder());
    const struct {
        std::string name;
        bool stays;
    } planted[] = {
        {"20200101\\..\\..\\..\\Private\\victim.log", true},
        {"20200102\\20200101.log", true},  // through the link below, as a Windows path
        {"20200103\x01.log", true},
        {"20200104.log", false},
    };
    fs::create_directory_symlink(secret, logFolder() / "20200102");
    fs::create_symlink(secret / "link.log", logFolder() / "20200105.Log");
    for (const auto& entry : planted) std::ofstream(logFolder() / entry.name) << "planted";
    loadSettings();
    TraceLog(-1, -1, -1, "x");
    written();
    purged();

    for (const auto& entry : planted)
        EXPECT_EQ(fs::exists(logFolder() / entry.name), entry.stays) << entry.name;
    for (const char* name : {"victim.log", "20200101.log", "link.log"})
        EXPECT_EQ(support::readBytes(secret / name), "secret") << name;
    // A link is no log file of ours, whatever it points at.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(logFolder() / "20200105.Log")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(logFolder() / "20200102")));
}

// The purge runs on a thread of its own: what it could not remove is told by the next flush.
TEST_F(DailyLog, AnOldFileThePurgeCouldNotRemoveIsToldByALine) {
    fs::create_directories(logFolder());
    std::ofstream(logFolder() / "20200101.Log") << "old";
    loadSettings();
    TraceLog(-1, -1, -1, "x");
    written();
    purged();
    EXPECT_FALSE(fs::exists(logFolder() / "20200101.Log"));

    clockAt({.year = 2024, .month = 3, .day = 2, .hour = 10});
    std::ofstream(logFolder() / "20200102.Log") << "old";
    support::ReadOnly frozen(logFolder());
    if (!frozen.ready()) GTEST_SKIP() << frozen.failure();
    TraceLog(-1, -1, -1, "y");
    written();
    purged();
    frozen.release();
    advance(1000);
    TraceLog(-1, -1, -1, "z");
    const auto texts = fileTexts("20240302");
    EXPECT_TRUE(fs::exists(logFolder() / "20200102.Log"));
    EXPECT_EQ(countContaining(texts, "Warning: Old log file not deleted: "), 1u);
    EXPECT_EQ(countContaining(texts, kLogFolder + "20200102.Log |Sub: Lib_Public:TraceLogForce"), 1u);
}

struct Planted {
    std::string name;
    std::string found;  // as the line names it
    // Puts the entry at the day's name; false when this account cannot.
    std::function<bool(const fs::path& file, const fs::path& victim)> plant;
};

std::vector<Planted> plantings() {
    return {
        {"a link to a file", "a symbolic link",
         [](const fs::path& file, const fs::path& victim) {
             fs::create_symlink(victim, file);
             return true;
         }},
        {"a folder", "a folder",
         [](const fs::path& file, const fs::path&) { return fs::create_directory(file); }},
        {"a named pipe", "a named pipe",
         [](const fs::path& file, const fs::path&) { return ::mkfifo(file.c_str(), 0666) == 0; }},
        {"a second name of the settings file", "a file with 2 hard links",
         [](const fs::path& file, const fs::path& victim) {
             return ::link(victim.c_str(), file.c_str()) == 0;
         }},
        {"another account's file", "a file of user " + std::to_string(kOtherUser),
         [](const fs::path& file, const fs::path&) {
             std::ofstream(file) << "theirs\r\n";
             ::chmod(file.c_str(), 0666);
             return ::geteuid() == 0 && ::chown(file.c_str(), kOtherUser, kOtherUser) == 0;
         }},
    };
}

// Whatever holds the day's name is moved aside within the folder, never written, followed or
// emptied; the log goes on in a file of its own with one link, and one line says what was found.
TEST_F(DailyLog, WhatHoldsTheDaysNameIsMovedAsideAndTheLogGoesOnInItsOwnFile) {
    loadSettings();
    const fs::path file = logFolder() / "20240301.Log", victim = drive.root() / "AL3_Config.ini";
    std::ofstream(victim) << "[Site]\r\n";
    for (const Planted& planted : plantings()) {
        SCOPED_TRACE(planted.name);
        TraceLog(-1, -1, -1, "before " + planted.name);
        ASSERT_EQ(durable(), dailylog::Durability::Durable);
        fs::remove(file);
        if (!planted.plant(file, victim)) {
            std::cout << "[ SKIPPED  ] " << planted.name << ": needs root\n";
            continue;
        }
        // On a thread of its own: a pipe that held the write would hold the test.
        auto writing = std::async(std::launch::async, [&] {
            TraceLog(-1, -1, -1, "after " + planted.name);
            return durable();
        });
        ASSERT_EQ(writing.wait_for(seconds(10)), std::future_status::ready);
        EXPECT_EQ(writing.get(), dailylog::Durability::Durable);
        TraceLog(-1, -1, -1, "next");

        EXPECT_EQ(support::readBytes(victim), "[Site]\r\n");
        EXPECT_TRUE(isOwnPlainFile(file));
        const auto texts = fileTexts("20240301");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "after " + planted.name);
        EXPECT_EQ(countContaining(texts, "Warning: The daily log's name 20240301.Log held " + planted.found +
                                             ": moved aside as 20240301.Log.aside-"),
                  1u);
        EXPECT_TRUE(windows.engine.mails.empty());
        const auto aside = entriesStartingWith(logFolder(), "20240301.Log.aside-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_FALSE(isOwnPlainFile(aside[0]));
        if (planted.found.starts_with("a file of user")) {
            EXPECT_EQ(support::readBytes(aside[0]), "theirs\r\n");
        }
        fs::remove(aside[0]);
    }
}

// Where the entry cannot be moved, no line goes into it: the refusal says why, once, and the lines
// wait for the name to be free.
TEST_F(DailyLog, AnEntryThatCannotBeMovedAsideIsReportedAndTheLinesWait) {
    loadSettings();
    const fs::path file = logFolder() / "20240301.Log", victim = drive.root() / "root-script.sh";
    std::ofstream(victim) << "#!/bin/sh\n";
    TraceLog(-1, -1, -1, "one");
    EXPECT_EQ(durable(), dailylog::Durability::Durable);
    fs::remove(file);
    fs::create_symlink(victim, file);
    support::ReadOnly frozen(logFolder());
    if (!frozen.ready()) GTEST_SKIP() << frozen.failure();
    TraceLog(-1, -1, -1, "two");
    written();
    advance(1000);
    TraceLog(-1, -1, -1, "three");
    written();
    EXPECT_EQ(support::readBytes(victim), "#!/bin/sh\n");
    EXPECT_EQ(windows.engine.mails.size(), 1u);  // the refusal, reported once

    frozen.release();
    advance(1000);
    TraceLog(-1, -1, -1, "four");
    written();
    Lib_Public::TraceLogForce("Test");  // as the writer's end asks: the line of what it found
    EXPECT_EQ(support::readBytes(victim), "#!/bin/sh\n");
    const auto texts = fileTexts("20240301");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "two");
    EXPECT_EQ(countContaining(texts, "a symbolic link in the file's place, which could not be moved aside: "),
              1u);
    EXPECT_EQ(countContaining(texts, "held a symbolic link: moved aside as 20240301.Log.aside-"), 1u);
    EXPECT_EQ(texts.back().find("Warning: The daily log's name"), 0u);
    EXPECT_TRUE(isOwnPlainFile(file));
}

}  // namespace
