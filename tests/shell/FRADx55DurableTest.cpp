// A large backlog of player messages drained in slices: events run between them while the drain
// stays guarded against a second one, and with the day's log or its folder deleted or moved away
// at several moments, each record's line is in the file bearing the day's name before the record
// goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <QTimer>

#include "btrieve/Seams.h"
#include "engine/FRADx55Drain.h"
#include "foundation/Conversions.h"
#include "foundation/DailyLogSink.h"
#include "foundation/RunState.h"
#include "platform/btrcall/Btrcall.h"
#include "tests/shell/FRADx55Fixture.h"
#include "tests/support/WindowsFiles.h"
#include "tests/support/WrittenLog.h"
#include "tests/tools/automation/AutomationSide.h"

namespace {

namespace fs = std::filesystem;
using fradx55test::kData;
constexpr int kPerStation = 3000;

// The texts of the records whose lines the day's file holds, or held while it bore the name: a
// file that loses the name is read first, and a text not seen yet is looked for again under the
// name (a new file there, or more lines).
class DayFileReader {
public:
    explicit DayFileReader(fs::path file) : file_(std::move(file)) {}
    bool holds(const std::string& text) {
        if (seen_.count(text)) return true;
        readAll();
        return seen_.count(text) > 0;
    }
    void losesTheName() { readAll(); }

private:
    void readAll() {
        const std::string bytes = support::readBytes(file_);
        for (size_t at = bytes.find("read: "); at != std::string::npos; at = bytes.find("read: ", at + 1)) {
            const size_t end = bytes.find(" |Nature:", at);
            if (end == std::string::npos) break;
            seen_.insert(bytes.substr(at + 6, end - at - 6));
        }
    }

    fs::path file_;
    std::set<std::string> seen_;
};

class FRADx55Durable : public fradx55test::TwoStations {
protected:
    void SetUp() override {
        TwoStations::SetUp();
        for (int station = 1; station <= 2; ++station) {
            automation::MessageWriter writer;
            ASSERT_EQ(writer.open(kData, station), 0);
            for (int n = 1; n <= kPerStation; ++n)
                ASSERT_EQ(writer.insert(automation::sequenceKey(n), "EVT", textOf(station, n)), 0);
        }
    }
    static std::string textOf(int station, int n) {
        return "<CurrLib:S" + std::to_string(station) + "-" + std::to_string(n) + ">";
    }
    fs::path dayFile() const {
        return drive.host(support::kLogFolder) / (Lib_Public::D2S(platform::clock::now()) + ".Log");
    }
};

// Every few hundred record-manager calls the day's file is deleted or moved away, or the whole
// log folder is removed, in turn, on a disk slow enough that lines wait while the writer works;
// each delete is checked against the file bearing the name right then.
TEST_F(FRADx55Durable, TheDaysLogOrItsFolderRemovedAtAnyMomentOfADrainOnASlowDiskLosesNoRecord) {
    dailylog::sink::setSpaceQuery([](int, dailylog::sink::Space&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return false;  // no reserve
    });
    DayFileReader reader(dayFile());
    int calls = 0, faults = 0, deletes = 0, unlogged = 0;
    Lib_Data_BTrieve::seams::setEngine([&](uint16_t op, char* pos, void* data, uint32_t* len, char* key,
                                           uint16_t keyLen, int16_t keyNum) -> int16_t {
        if (++calls % 700 == 0) {
            reader.losesTheName();
            std::error_code ec;
            switch (faults++ % 3) {
                case 0:
                    fs::remove(dayFile(), ec);
                    break;
                case 1:
                    fs::rename(
                        dayFile(),
                        dayFile().parent_path().parent_path() / ("moved " + std::to_string(faults) + ".Log"),
                        ec);
                    break;
                default:
                    fs::remove_all(dayFile().parent_path(), ec);
            }
        }
        if (op == platform::btrcall::OpDelete) {
            ++deletes;
            const auto* record = static_cast<const EnregFRADx55*>(data);
            if (!reader.holds(FRADx55::Texte(*record))) ++unlogged;
        }
        return platform::btrcall::BTRCALL(op, pos, data, len, key, keyLen, keyNum);
    });
    bool wasFound = false;
    for (int drain = 0;
         drain < 3 && (automation::countMessages(kData, 1) || automation::countMessages(kData, 2)); ++drain)
        UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_GE(faults, 8);
    EXPECT_EQ(deletes, 2 * kPerStation);
    EXPECT_EQ(unlogged, 0);
    EXPECT_EQ(automation::countMessages(kData, 1), 0);
    EXPECT_EQ(automation::countMessages(kData, 2), 0);
}

// A timer that fires all along the drain runs between its slices; the minute job's drain asked
// meanwhile returns at once, and the guard is down once the drain ends.
TEST_F(FRADx55Durable, EventsRunBetweenTheSlicesAndNoSecondDrainStarts) {
    int fired = 0, refused = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        bool nestedFound = true;
        UDPDataArrival_10_Check_FRADx55(0, 0, nestedFound);
        refused += PbBCheckFRADx55EnCours && !nestedFound;
    });
    timer.start(1);
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    timer.stop();
    EXPECT_TRUE(wasFound);
    EXPECT_GT(fired, 2);
    EXPECT_EQ(refused, fired);
    EXPECT_FALSE(PbBCheckFRADx55EnCours);
    EXPECT_EQ(automation::countMessages(kData, 1), 0);
    EXPECT_EQ(automation::countMessages(kData, 2), 0);
    // In key order, once each.
    const auto lines = support::loggedLines("UDP: Data FRADx55 read: ");
    ASSERT_EQ(lines.size(), size_t(2 * kPerStation));
    EXPECT_NE(lines.front().find(textOf(1, 1)), std::string::npos);
    EXPECT_NE(lines[kPerStation - 1].find(textOf(1, kPerStation)), std::string::npos);
    EXPECT_NE(lines.back().find(textOf(2, kPerStation)), std::string::npos);
}

}  // namespace
