// The day's file on a small file system: the log stops at its reserve of free space, lines wait,
// bounded, without a try for each new line, and as room comes back the oldest of them that fit go
// in, each second, until every one is in; a second refusal after a steady stretch of writing is
// reported again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include <QCoreApplication>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include "foundation/DailyLogSink.h"
#include "tests/foundation/DailyLogFixture.h"
#include "tests/support/Programs.h"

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

    // The log tries a refused file again by itself, a second after the refusal.
    static bool retriedUntil(const std::function<bool()>& done) {
        return support::eventually(
            [&] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                return !dailylog::state().underWay && done();
            },
            seconds(10));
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

// Every held line reaches the file, in order, once, as the room comes back a little at a time,
// with no new line to ask for it; a ticket asked meanwhile is answered only once they are all in.
TEST_F(DailyLogFullDisk, HeldLinesGoInOldestFirstAsRoomComesBackAndNoneIsLost) {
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
    const dailylog::LineMark mark = dailylog::nextLine();
    for (int i = 0; i < 2000; ++i) {
        advance(1);
        TraceLog(-1, -1, -1, "waiting line " + std::to_string(i));
    }
    // Asked within the second after the refusal: the next try, a second later, refuses it again.
    const dailylog::Ticket ticket = dailylog::requestDurable(mark, "Test");
    EXPECT_EQ(dailylog::durability(ticket), dailylog::Durability::Pending);
    advance(1000);
    ASSERT_TRUE(retriedUntil([&] { return dailylog::durability(ticket) == dailylog::Durability::Held; }));
    EXPECT_EQ(fileLines("20240301"), before);
    EXPECT_EQ(windows.engine.mails.size(), 1u);
    EXPECT_EQ(countContaining(copyOf(logbuffers::fileBuffer()),
                              "Err: 61 (Free space below the log's reserve (" + kLogFolder + "20240301.Log)"),
              1u);
    const std::vector<std::string> waiting = copyOf(logbuffers::fileBuffer());

    // A little room: a second after the refusal the oldest lines that fit go in, the others wait.
    fs::resize_file(logFolder() / "old.bin", kOldFile - 24 * 1024);
    advance(1000);
    ASSERT_TRUE(retriedUntil([&] { return fileLines("20240301").size() > before.size(); }));
    std::vector<std::string> lines = fileLines("20240301");
    const size_t wentIn = lines.size() - before.size();
    ASSERT_LT(wentIn, waiting.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + ptrdiff_t(before.size()), lines.end()),
              std::vector<std::string>(waiting.begin(), waiting.begin() + ptrdiff_t(wentIn)));
    EXPECT_EQ(copyOf(logbuffers::fileBuffer()),
              std::vector<std::string>(waiting.begin() + ptrdiff_t(wentIn), waiting.end()));
    EXPECT_GE(freeBytes(), reserve());
    EXPECT_NE(dailylog::durability(ticket), dailylog::Durability::Durable);

    // All of it: a second later, every held line after them, none twice, none told lost.
    fs::remove(logFolder() / "old.bin");
    advance(1000);
    ASSERT_TRUE(retriedUntil([] { return logbuffers::fileBuffer().empty(); }));
    lines = fileLines("20240301");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + ptrdiff_t(before.size()), lines.end()), waiting);
    EXPECT_EQ(countContaining(lines, "lines lost"), 0u);
    ASSERT_TRUE(retriedUntil([&] { return dailylog::durability(ticket) == dailylog::Durability::Durable; }));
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
