// The day's file on a small file system: the log stops at its reserve of free space, lines wait,
// bounded, without a try for each new line, and when room comes back the newest lines that fit
// go in with one line that tells how many were lost and between which times; a second refusal
// after a steady stretch of writing is reported again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include "foundation/DailyLogSink.h"
#include "tests/foundation/DailyLogFixture.h"

using Lib_Public::TraceLog;
using namespace dailylogtest;

namespace {

constexpr uint64_t kRoom = 1 << 20;  // what the log may take above its reserve
constexpr size_t kOldFile = 128 * 1024;

// The log folder as a file system of its own, the reserve's floor and a mebibyte more, holding
// an old file whose removal later gives room back.
class DailyLogFullDisk : public DailyLog {
protected:
    void SetUp() override {
        DailyLog::SetUp();
        fs::create_directories(logFolder());
        const std::string size = "size=" + std::to_string(dailylog::sink::fileSystemLeaving(kRoom));
        if (::mount("tmpfs", logFolder().c_str(), "tmpfs", 0, size.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs for the log folder (" << std::strerror(errno)
                         << "): the full-disk cases need root";
        mounted_ = true;
        std::ofstream(logFolder() / "old.bin", std::ios::binary) << std::string(kOldFile, 'o');
        loadSettings();
    }
    void TearDown() override {
        if (mounted_) ::umount2(logFolder().c_str(), MNT_DETACH);
        DailyLog::TearDown();
    }

    uint64_t freeBytes() const {
        struct statvfs space {};
        ::statvfs(logFolder().c_str(), &space);
        return uint64_t(space.f_bavail) * space.f_frsize;
    }
    uint64_t reserve() const {
        struct statvfs space {};
        ::statvfs(logFolder().c_str(), &space);
        return dailylog::sink::reserveOf(uint64_t(space.f_blocks) * space.f_frsize);
    }

private:
    bool mounted_ = false;
};

}  // namespace

TEST_F(DailyLogFullDisk, TheLogKeepsItsReserveAndWhenRoomComesBackTellsWhatWasLost) {
    TraceLog(-1, -1, -1, "first");
    // The day's file takes lines until the next batch would eat into the reserve.
    const std::string text(1000, 'x');
    for (int i = 0; windows.engine.mails.empty() && i < 5000; ++i) {
        TraceLog(-1, -1, -1, text);
        written();  // one line a batch, as lines that come one by one
    }
    ASSERT_EQ(windows.engine.mails.size(), 1u);  // the refusal, reported once
    EXPECT_GE(freeBytes(), reserve());
    const std::vector<std::string> before = fileLines("20240301");
    const uintmax_t sizeBefore = fs::file_size(logFolder() / "20240301.Log");
    EXPECT_GT(sizeBefore, kRoom - kOldFile - 16 * 1024);
    for (int i = 0; i < 3000; ++i) {
        advance(1);
        TraceLog(-1, -1, -1, "waiting line " + std::to_string(i));
    }
    written();  // a try under way gives its lines back
    EXPECT_EQ(fileLines("20240301"), before);
    EXPECT_EQ(windows.engine.mails.size(), 1u);
    EXPECT_EQ(countContaining(copyOf(logbuffers::fileBuffer()),
                              "Err: 61 (Free space below the log's reserve (" + kLogFolder + "20240301.Log)"),
              1u);

    // Room again, but the file is tried again only a second after it refused a write.
    fs::remove(logFolder() / "old.bin");
    TraceLog(-1, -1, -1, "within the second");
    EXPECT_EQ(fileLines("20240301"), before);
    const std::vector<std::string> waiting = copyOf(logbuffers::fileBuffer());
    advance(1000);
    TraceLog(-1, -1, -1, "room again");
    written();
    EXPECT_TRUE(logbuffers::fileBuffer().empty());

    // After what was there: the line for the lost ones, then the newest lines, those that fit.
    const std::vector<std::string> lines = fileLines("20240301");
    ASSERT_GE(lines.size(), before.size() + 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + ptrdiff_t(before.size())), before);
    const std::string loss = lines[before.size()];
    const std::vector<std::string> kept(lines.begin() + ptrdiff_t(before.size()) + 1, lines.end());
    ASSERT_LE(kept.size(), waiting.size());
    EXPECT_TRUE(kept.back().ends_with(":room again"));
    const size_t lost = waiting.size() + 1 - kept.size();
    EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end() - 1),
              std::vector<std::string>(waiting.begin() + ptrdiff_t(lost), waiting.end()));
    const std::string expected = "Warning: Log: Free space below the log's reserve: " + std::to_string(lost) +
                                 " lines lost, from " + waiting.front().substr(0, 12) + " to " +
                                 waiting[lost - 1].substr(0, 12);
    EXPECT_TRUE(loss.ends_with(expected)) << loss << "\n" << expected;
    EXPECT_TRUE(std::regex_search(loss, std::regex(R"(^\d\d:\d\d:\d\d:\d\d\d :)"))) << loss;
    // Half the room came back into use; the other half takes the next lines at once.
    EXPECT_LE(fs::file_size(logFolder() / "20240301.Log") - sizeBefore, kOldFile / 2);
    EXPECT_GE(freeBytes(), reserve());
    TraceLog(-1, -1, -1, "next");
    EXPECT_EQ(fileTexts("20240301").back(), "next");
    EXPECT_EQ(windows.engine.mails.size(), 1u);

    // Short of room again the same day, once the log has written steadily: the new refusal is a
    // new outage, reported as the first one was.
    advance(dailylog::Outage::kSteadyMs);
    for (int i = 0; windows.engine.mails.size() < 2 && i < 5000; ++i) {
        TraceLog(-1, -1, -1, text);
        written();
    }
    EXPECT_EQ(windows.engine.mails.size(), 2u);
    EXPECT_EQ(countContaining(copyOf(logbuffers::fileBuffer()),
                              "Err: 61 (Free space below the log's reserve (" + kLogFolder + "20240301.Log)"),
              1u);
}

// A share of the file system capped at an absolute size: small disks are used until nearly full,
// large ones are never refused with gigabytes free.
TEST(DailyLogReserve, IsAShareOfTheFileSystemCappedAtFourGibibytes) {
    constexpr uint64_t MiB = uint64_t(1) << 20, GiB = uint64_t(1) << 30;
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 0},
        {32 * MiB, 32 * MiB * 15 / 100},
        {100 * MiB, 15 * MiB},
        {20 * GiB, 3 * GiB},
        {2048 * GiB, 4 * GiB},
    };
    for (const auto& [size, reserve] : cases) EXPECT_EQ(dailylog::sink::reserveOf(size), reserve) << size;
    for (const uint64_t room : {uint64_t(0), MiB, 30 * GiB})
        EXPECT_GE(dailylog::sink::fileSystemLeaving(room) -
                      dailylog::sink::reserveOf(dailylog::sink::fileSystemLeaving(room)),
                  room);
}

// The free-space query's answer as a large disk gives it: a reserve capped at 4 GiB logs on
// with 30 GB free on 2 TiB, and stops, saying why, once less than the cap is free.
TEST_F(DailyLog, OnATwoTebibyteDiskTheLogStopsOnlyBelowTheCappedReserve) {
    constexpr uint64_t GiB = uint64_t(1) << 30;
    uint64_t available = 30'000'000'000;
    dailylog::sink::setSpaceQuery([&](int, dailylog::sink::Space& space) {
        space = {2048 * GiB, available, 4096};
        return true;
    });
    loadSettings();
    TraceLog(-1, -1, -1, "thirty gigabytes free");
    EXPECT_EQ(fileTexts("20240301"), (std::vector<std::string>{"thirty gigabytes free"}));

    available = 4 * GiB;
    TraceLog(-1, -1, -1, "at the cap");
    written();
    EXPECT_EQ(fileTexts("20240301"), (std::vector<std::string>{"thirty gigabytes free"}));
    EXPECT_EQ(countContaining(copyOf(logbuffers::fileBuffer()),
                              "Err: 61 (Free space below the log's reserve (" + kLogFolder + "20240301.Log)"),
              1u);

    available = 5 * GiB;
    advance(1000);
    TraceLog(-1, -1, -1, "above it again");
    const auto texts = fileTexts("20240301");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "above it again");
}
