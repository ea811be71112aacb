// The log's disk filled to its reserve while the start-up replay or the five-minute drain waits
// for its lines, or while a station sends, and the room coming back in several ways: every
// record is in its file or its line in the day's log, every station line reaches the log once,
// no line is told lost, and a walk goes on within seconds of the room's return.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QTimer>

#include "btrieve/Seams.h"
#include "engine/FRADx55Drain.h"
#include "foundation/DailyLog.h"
#include "foundation/DailyLogSink.h"
#include "foundation/LogBuffers.h"
#include "platform/Clock.h"
#include "platform/btrcall/Btrcall.h"
#include "tests/e2e/support/HostileTraffic.h"
#include "tests/shell/FRADx55Fixture.h"
#include "tests/support/Programs.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WindowsFiles.h"
#include "tests/support/WrittenLog.h"
#include "tests/tools/automation/AutomationSide.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fradx55test::kData;

constexpr int kPerStation = 300;
constexpr size_t kRoom = 1 << 20;        // what the log may take above its reserve
constexpr size_t kLittle = 8 * 1024;     // room for a few dozen record lines
constexpr uint64_t kRoomAfterMs = 3000;  // from the disk's filling to the room's return

enum class Walk { Replay, Drain, StationTraffic };
enum class Room { None, LittleThenPlenty, Plenty };
struct Row {
    Walk walk;
    Room room;
    bool traffic;  // a station sends while the log waits
};

std::string nameOf(const ::testing::TestParamInfo<Row>& info) {
    const char* walks[] = {"Replay", "Drain", "StationTraffic"};
    const char* rooms[] = {"NoRoom", "LittleThenPlenty", "PlentyAtOnce"};
    return std::string(walks[int(info.param.walk)]) + rooms[int(info.param.room)] +
           (info.param.traffic ? "WithTraffic" : "Quiet");
}

std::string recordText(int station, int n) {
    return "<CurrLib:S" + std::to_string(station) + "-" + std::to_string(n) + ">";
}

class LogRoom : public fradx55test::TwoStations, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        TwoStations::SetUp();
        platform::LocalClockTime start;
        ASSERT_TRUE(platform::parseInstant("2026-12-10 10:00:00", start));
        platform::clock::setManual(start, 5000);
        disk_.emplace(logFolder(), dailylog::sink::fileSystemLeaving(kRoom));
        if (!disk_->mounted()) GTEST_SKIP() << disk_->refusal();
        Lib_Public::TraceLog(-1, -1, -1, "the log takes lines");
        ASSERT_EQ(support::loggedLines("the log takes lines").size(), 1u);
        if (GetParam().walk == Walk::StationTraffic) return;
        for (int station = 1; station <= 2; ++station) {
            automation::MessageWriter writer;
            ASSERT_EQ(writer.open(kData, station), 0);
            for (int n = 1; n <= kPerStation; ++n)
                ASSERT_EQ(writer.insert(automation::sequenceKey(n), "EVT", recordText(station, n)), 0);
        }
    }
    void TearDown() override {
        Lib_Data_BTrieve::seams::setEngine({});
        ticker_.stop();
        disk_.reset();
        platform::clock::useSystem();
        TwoStations::TearDown();
    }

    fs::path logFolder() const { return drive.host(support::kLogFolder); }
    fs::path dayFile() const { return logFolder() / "20261210.Log"; }

    // The disk below the log's reserve, from now on.
    void fill() {
        disk_->fill();
        filledAt_ = platform::clock::tick64();
    }
    // Time runs five times faster than the wall clock; the room comes back on its schedule; the
    // station sends a line each step while the log waits.
    void startTicker() {
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            platform::clock::advance(50ms);
            if (!filledAt_) return;
            const uint64_t now = platform::clock::tick64();
            const Row row = GetParam();
            if (row.room == Room::LittleThenPlenty && !littleGiven_ && now >= *filledAt_ + kRoomAfterMs) {
                giveRoomAboveReserve(kLittle);
                littleGiven_ = true;
            }
            const uint64_t plentyAfter = row.room == Room::Plenty ? kRoomAfterMs : 2 * kRoomAfterMs;
            if (row.room != Room::None && !plentyAt_ && now >= *filledAt_ + plentyAfter) {
                disk_->empty();
                plentyAt_ = now;
            }
            if (row.traffic && !plentyAt_) send();
        });
        ticker_.start(10);
    }
    void send() {
        sent_.push_back("<NoStation:1><CurrLib:Traffic " + std::to_string(sent_.size()) + ">");
        Lib_Public::TraceLog(0, -1, -1, "UDP: Data arrival Bis: " + sent_.back());
    }
    void giveRoomAboveReserve(size_t bytes) {
        struct statvfs space {};
        ::statvfs(logFolder().c_str(), &space);
        const uint64_t total = uint64_t(space.f_blocks) * space.f_frsize;
        disk_->leaveRoom(size_t(dailylog::sink::reserveOf(total) + 2 * space.f_frsize + bytes));
    }
    // The disk fills as the walk reads its first record: the lines of its first slice wait.
    void fillAtTheFirstRead() {
        Lib_Data_BTrieve::seams::setEngine([this](uint16_t op, char* pos, void* data, uint32_t* len,
                                                  char* key, uint16_t keyLen, int16_t keyNum) -> int16_t {
            if (op == platform::btrcall::OpGetGreaterOrEqual && !filledAt_) fill();
            return platform::btrcall::BTRCALL(op, pos, data, len, key, keyLen, keyNum);
        });
    }

    std::optional<support::SmallDisk> disk_;
    QTimer ticker_;
    std::optional<uint64_t> filledAt_, plentyAt_;
    bool littleGiven_ = false;
    std::vector<std::string> sent_;
};

TEST_P(LogRoom, EveryMessageIsInItsFileOrInTheLogAndTheWalkGoesOnOnceRoomIsBack) {
    const Row row = GetParam();
    startTicker();
    int handedOn = 0;
    if (row.walk == Walk::StationTraffic) {
        fill();
        for (int i = 0; i < 200; ++i) send();
        const uint64_t until = *filledAt_ + 3 * kRoomAfterMs;
        ASSERT_TRUE(support::eventually(
            [&] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                return platform::clock::tick64() >= until;
            },
            60s));
    } else {
        fillAtTheFirstRead();
        if (row.walk == Walk::Replay) {
            const bool abortStartup = false;
            const FRADx55::WalkActions actions{
                [](const EnregFRADx55&) {},
                [&](const EnregFRADx55&) { ++handedOn; },
            };
            for (int station = 1; station <= 2; ++station) {
                const FRADx55::WalkActions logged{
                    [station](const EnregFRADx55& enreg) { FRADx55::logRecord(station, enreg); },
                    actions.deleted};
                if (FRADx55::StationWalk(0, station, "Test:Replay", abortStartup, logged) ==
                    FRADx55::WalkEnd::LogRefused)
                    break;
            }
        } else {
            bool wasFound = false;
            UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
            EXPECT_TRUE(wasFound);
        }
        const uint64_t ended = platform::clock::tick64();
        ASSERT_TRUE(filledAt_);
        if (row.room != Room::None) {
            ASSERT_TRUE(plentyAt_) << "the walk ended before the room came back";
            EXPECT_LE(ended - *plentyAt_, 5000u) << "the walk went on late after the room came back";
        } else {
            // Its first slice waited out the bound and left its records.
            EXPECT_GT(automation::countMessages(kData, 1), 0);
        }
    }
    ticker_.stop();
    dailylog::waitWritten(10000);  // no line in the writer's hands

    const std::string log = support::readWindowsFile(dayFile());
    EXPECT_EQ(log.find("lines lost"), std::string::npos);
    if (row.walk != Walk::StationTraffic) {
        int unlogged = 0, twice = 0;
        for (int station = 1; station <= 2; ++station) {
            const int64_t left = automation::countMessages(kData, station);
            if (row.room != Room::None) {
                EXPECT_EQ(left, 0) << station;
            }
            // The walk deletes in key order: the records left are the last ones.
            for (int n = 1; n <= kPerStation - left; ++n) {
                const int lines = e2e::countLines(log, "read: " + recordText(station, n) + " ");
                unlogged += lines == 0;
                twice += lines > 1;
            }
        }
        EXPECT_EQ(unlogged, 0);
        EXPECT_EQ(twice, 0);
        if (row.walk == Walk::Replay) {
            EXPECT_EQ(handedOn, 2 * kPerStation - automation::countMessages(kData, 1) -
                                    automation::countMessages(kData, 2));
        }
    }
    // Each station line once: in the day's log, or still waiting for room when none came.
    std::vector<std::string> waiting(logbuffers::fileBuffer().begin(), logbuffers::fileBuffer().end());
    int missing = 0;
    for (const std::string& message : sent_) {
        const std::string line = "UDP: Data arrival Bis: " + message;
        int found = e2e::countLines(log, line);
        if (row.room == Room::None)
            for (const std::string& held : waiting) found += held.find(line) != std::string::npos;
        missing += found != 1;
    }
    EXPECT_EQ(missing, 0) << "of " << sent_.size();
}

std::vector<Row> rows() {
    std::vector<Row> all;
    for (Walk walk : {Walk::Replay, Walk::Drain, Walk::StationTraffic})
        for (Room room : {Room::None, Room::LittleThenPlenty, Room::Plenty})
            for (bool traffic : {false, true}) all.push_back({walk, room, traffic});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Disk, LogRoom, ::testing::ValuesIn(rows()), nameOf);

}  // namespace
