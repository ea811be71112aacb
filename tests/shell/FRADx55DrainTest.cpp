// The player's message file drained on a real FRADx55 written by the automation's side, and
// what the start-up replay hands on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <utility>

#include <sys/mount.h>

#include <QTimer>

#include "btrieve/OpenClose.h"
#include "btrieve/Seams.h"
#include "engine/FRADx55Drain.h"
#include "engine/Frm_MainBis.h"
#include "foundation/DailyLog.h"
#include "foundation/DailyLogSink.h"
#include "foundation/ErrorReporter.h"
#include "foundation/LogBuffers.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/btrcall/Btrcall.h"
#include "shell/ShellState.h"
#include "tests/shell/FRADx55Fixture.h"
#include "tests/support/Mounts.h"
#include "tests/support/TempSite.h"
#include "tests/support/WrittenLog.h"
#include "tests/tools/automation/AutomationSide.h"

namespace {

using fradx55test::kData;

class FRADx55Drain : public fradx55test::TwoStations {
protected:
    void writeOut(int station, int n, const std::string& textValue, const std::string& nature = "EVT") {
        automation::MessageWriter writer;
        ASSERT_EQ(writer.open(kData, station), 0);
        ASSERT_EQ(writer.insert(automation::sequenceKey(n), nature, textValue), 0);
    }
    std::vector<std::string> lineList(const std::string& textValue) const {
        return support::loggedLines(textValue);
    }
};

TEST_F(FRADx55Drain, LogsAndDeletesEachRecordInKeyOrder) {
    writeOut(2, 3, "<CurrNature:Pub><CurrLib:Trois>");
    writeOut(2, 1, "<CurrNature:Mus><CurrLib:Un>", "MU");
    writeOut(2, 2, "<CurrLib:Deux>");
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_TRUE(wasFound);
    const auto readCount = lineList("UDP: Data FRADx55 read: ");
    ASSERT_EQ(readCount.size(), 3u);
    EXPECT_NE(readCount[0].find("<CurrLib:Un> |Nature: MU   |CurrNature: Mus"), std::string::npos)
        << readCount[0];
    EXPECT_NE(readCount[1].find("<CurrLib:Deux> |Nature: EVT  |CurrNature: "), std::string::npos)
        << readCount[1];
    EXPECT_NE(readCount[2].find("<CurrLib:Trois>"), std::string::npos) << readCount[2];
    EXPECT_FALSE(PbBCheckFRADx55EnCours);

    support::clearLogged();
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_FALSE(wasFound);  // the file is empty now
    EXPECT_TRUE(lineList("UDP: Data FRADx55").empty());
}

// Each record's line names its station: the station's queue index in the log's first column.
TEST_F(FRADx55Drain, EachLineCarriesItsStationsQueueIndexInTheFirstColumn) {
    writeOut(1, 1, "<CurrLib:Premiere>");
    writeOut(2, 1, "<CurrLib:Seconde>");
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    const struct {
        const char* textValue;
        const char* columnTexts;
    } examples[] = {{"<CurrLib:Premiere>", " :0: : :"}, {"<CurrLib:Seconde>", " :1: : :"}};
    for (const auto& c : examples) {
        const auto readCount = lineList(std::string("UDP: Data FRADx55 read: ") + c.textValue);
        ASSERT_EQ(readCount.size(), 1u) << c.textValue;
        // After the stamp (hh:mm:ss:mmm) come the three columns, then the elapsed time.
        EXPECT_EQ(readCount[0].substr(12, 8), c.columnTexts) << readCount[0];
    }
}

// A record text holding line breaks stays one line of the log, as the automation wrote it.
TEST_F(FRADx55Drain, ARecordTextCannotWriteLinesOfItsOwn) {
    writeOut(1, 1, "<CurrNature:Mus\r\n15:00:00:000 : : : :    :Err: forged>\tfin", "E\nV");
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    const auto readCount = lineList("UDP: Data FRADx55 read: ");
    ASSERT_EQ(readCount.size(), 1u);
    EXPECT_NE(readCount[0].find("read: <CurrNature:Mus<CRLF>15:00:00:000 : : : :    :Err: forged>\\x09fin"
                                " |Nature: E<LF>V  |CurrNature: Mus<CRLF>15:00:00:000"),
              std::string::npos)
        << readCount[0];
    EXPECT_EQ(readCount[0].find_first_of("\r\n\t"), std::string::npos);
}

TEST_F(FRADx55Drain, ARunningDrainOrAClosedFileReadsNothing) {
    writeOut(1, 1, "<CurrLib:Reste>");
    bool wasFound = true;
    PbBCheckFRADx55EnCours = true;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_FALSE(wasFound);
    PbBCheckFRADx55EnCours = false;
    PbBFRADx55Ouvert = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_FALSE(wasFound);
    EXPECT_EQ(lineList("Err: UDP: FRADx55 not open").size(), 1u);
    EXPECT_TRUE(lineList("UDP: Data FRADx55 read: ").empty());
}

TEST_F(FRADx55Drain, AFailedDeleteEndsThatStationsWalkOnceAndTheNextStationIsDrained) {
    writeOut(1, 1, "<CurrLib:Verrouille>");
    writeOut(2, 1, "<CurrLib:Libre>");
    // Station 1's delete keeps failing, retries included, as if another process changed the
    // record; the next read (station 2's) goes through again.
    bool failureText = false, blocked = true;
    Lib_Data_BTrieve::seams::setEngine([&](uint16_t op, char* pos, void* data, uint32_t* len, char* key,
                                           uint16_t keyLen, int16_t keyNum) -> int16_t {
        if (op == platform::btrcall::OpGetGreaterOrEqual && failureText) blocked = false;
        if (op == platform::btrcall::OpDelete && blocked) {
            failureText = true;
            return platform::btrcall::StatusConflict;
        }
        return platform::btrcall::BTRCALL(op, pos, data, len, key, keyLen, keyNum);
    });
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_EQ(lineList("<CurrLib:Verrouille>").size(), 1u);  // read once, not again and again
    EXPECT_EQ(lineList("Err: FRADx55: Delete failed").size(), 1u);
    EXPECT_EQ(lineList("<CurrLib:Libre>").size(), 1u);
}

TEST_F(FRADx55Drain, AFailureInOneStationsWalkIsReportedUnderTheDrainAndTheNextIsDrained) {
    writeOut(1, 1, "<CurrLib:Un>");
    writeOut(2, 1, "<CurrLib:Deux>");
    bool hasFailed = false;
    Lib_Data_BTrieve::seams::setEngine([&](uint16_t op, char* pos, void* data, uint32_t* len, char* key,
                                           uint16_t keyLen, int16_t keyNum) -> int16_t {
        if (op == platform::btrcall::OpGetGreaterOrEqual && !std::exchange(hasFailed, true))
            throw std::runtime_error("record manager gone");
        return platform::btrcall::BTRCALL(op, pos, data, len, key, keyLen, keyNum);
    });
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_TRUE(wasFound);
    EXPECT_TRUE(lineList("<CurrLib:Un>").empty());
    EXPECT_EQ(lineList("UDP: Data FRADx55 read: <CurrLib:Deux>").size(), 1u);
    EXPECT_FALSE(lineList("record manager gone").empty());
    EXPECT_EQ(DerniereErreur.number, 5);
    EXPECT_FALSE(lineList("Frm_MainBis:UDPDataArrival_10_Check_FRADx55").empty());
    EXPECT_FALSE(PbBCheckFRADx55EnCours);
}

TEST_F(FRADx55Drain, AStationFileThatIsNotOpenIsReportedOnceAndTheOtherStationIsDrained) {
    writeOut(1, 1, "<CurrLib:Fermee>");
    writeOut(2, 1, "<CurrLib:Ouverte>");
    // The queue file was found, but station 1's copy is not open (as when its open failed).
    Lib_Data_BTrieve::FichierPervasiveFermer(0, 1, 1, 55);
    platform::dialogs::reset();  // every box takes its first button
    const auto reports = [] {
        size_t n = 0;
        for (const auto& boite : platform::dialogs::asked())
            n += boite.text.find("Err: 20") != std::string::npos;
        return n;
    };
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_TRUE(wasFound);
    EXPECT_EQ(lineList("Err: 20").size(), 1u);
    EXPECT_EQ(lineList("<CurrLib:Ouverte>").size(), 1u);
    EXPECT_LE(reports(), 1u);

    // The next drain logs it again, and asks nothing more.
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_EQ(lineList("Err: 20").size(), 2u);
    EXPECT_LE(reports(), 1u);
}

// The ways the day's file stops taking lines while the program runs, and how each ends.
struct LogRefusal {
    std::string name;
    std::function<bool(const std::filesystem::path& folder)> refuse;  // false: not possible here
    std::function<void(const std::filesystem::path& folder)> allow;
};

std::vector<LogRefusal> logRefusals() {
    namespace fs = std::filesystem;
    const std::string day = "20261210.Log";
    const auto frozen = std::make_shared<std::unique_ptr<support::ReadOnly>>();
    return {
        {"its disk full to the log's reserve",
         [](const fs::path& folder) {
             const std::string size = "size=" + std::to_string(dailylog::sink::fileSystemLeaving(1 << 20));
             if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) return false;
             const std::string block(1 << 16, 'f');
             std::ofstream filler(folder / "filler", std::ios::binary);
             while (filler.write(block.data(), std::streamsize(block.size()))) {}
             return true;
         },
         [](const fs::path& folder) { ::umount2(folder.c_str(), MNT_DETACH); }},
        // What the day's file held is moved aside, as an archive, and stays readable. What holds
        // its name then is moved aside in turn, unless the folder takes no change.
        {"a folder in the day's file's place, in a folder that takes no change",
         [day, frozen](const fs::path& folder) {
             fs::rename(folder / day, folder / ("0-" + day));
             fs::create_directory(folder / day);
             *frozen = std::make_unique<support::ReadOnly>(folder);
             return (*frozen)->ready();
         },
         [day, frozen](const fs::path& folder) {
             frozen->reset();
             fs::remove(folder / day);
         }},
        {"a link in the day's file's place, in a folder that takes no change",
         [day, frozen](const fs::path& folder) {
             fs::rename(folder / day, folder / ("0-" + day));
             fs::create_symlink(folder.parent_path() / "elsewhere.Log", folder / day);
             *frozen = std::make_unique<support::ReadOnly>(folder);
             return (*frozen)->ready();
         },
         [day, frozen](const fs::path& folder) {
             frozen->reset();
             fs::remove(folder / day);
         }},
    };
}

class FRADx55DrainAndLog : public FRADx55Drain {
protected:
    void SetUp() override {
        FRADx55Drain::SetUp();
        platform::clock::setManual(instant("2026-12-10 10:00:00"), 5000);
    }
    void TearDown() override {
        platform::clock::useSystem();
        FRADx55Drain::TearDown();
    }
    static platform::LocalClockTime instant(const char* text) {
        platform::LocalClockTime t;
        EXPECT_TRUE(platform::parseInstant(text, t));
        return t;
    }
    std::filesystem::path logFolder() const { return drive.host(support::kLogFolder); }
    // The open day's file is checked again a second later.
    static void nextSecond() { platform::clock::advance(std::chrono::seconds(1)); }
    static std::pair<int64_t, int64_t> left() {
        return {automation::countMessages(kData, 1), automation::countMessages(kData, 2)};
    }
};

// A record's log line is its only hand-on: while the log takes no lines, every drain leaves the
// records in their files, and the first one after the log took lines again takes them all.
TEST_F(FRADx55DrainAndLog, WhileTheLogTakesNoLinesTheRecordsStayForTheNextDrain) {
    for (const LogRefusal& way : logRefusals()) {
        SCOPED_TRACE(way.name);
        support::clearLogged();
        nextSecond();  // the day's file, deleted, is made again
        writeOut(1, 1, "<CurrLib:Un>");
        writeOut(1, 2, "<CurrLib:Deux>");
        writeOut(2, 1, "<CurrLib:Trois>");
        Lib_Public::TraceLog(-1, -1, -1, "the log takes lines");
        ASSERT_EQ(lineList("the log takes lines").size(), 1u);
        if (!way.refuse(logFolder())) {
            std::cout << "[ SKIPPED  ] " << way.name << ": needs root\n";
            continue;
        }
        nextSecond();
        const auto refusedAt = platform::clock::now();
        for (int drain = 0; drain < 2; ++drain) {
            bool wasFound = true;
            UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
            EXPECT_FALSE(wasFound);
            EXPECT_EQ(left(), std::make_pair(int64_t(2), int64_t(1)));
            nextSecond();
        }
        EXPECT_TRUE(lineList("UDP: Data FRADx55 read: ").empty());

        way.allow(logFolder());
        nextSecond();
        bool wasFound = false;
        UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
        EXPECT_TRUE(wasFound);
        EXPECT_EQ(left(), std::make_pair(int64_t(0), int64_t(0)));
        const auto waited = lineList("Warning: FRADx55: The log took no lines from ");
        ASSERT_EQ(waited.size(), 1u);
        EXPECT_NE(waited[0].find(Lib_Email::generalDate(refusedAt) +
                                 ": 2 drain(s) left their records in the files |Sub: "
                                 "Frm_MainBis:UDPDataArrival_10_Check_FRADx55"),
                  std::string::npos)
            << waited[0];
        for (const char* text : {"<CurrLib:Un>", "<CurrLib:Deux>", "<CurrLib:Trois>"})
            EXPECT_EQ(lineList(std::string("UDP: Data FRADx55 read: ") + text).size(), 1u) << text;
        // All of it in the day's file, nothing left waiting.
        EXPECT_TRUE(logbuffers::fileBuffer().empty());
    }
}

// The log stops taking lines between two slices of the drain (here, once station 1's records
// are durably logged and their deletes begin) for longer than a slice waits: the records whose
// lines it did not take stay for the next drain; a line may come twice, never not at all.
TEST_F(FRADx55DrainAndLog, ALogThatStopsMidDrainKeepsTheRecordItDidNotTake) {
    QTimer clockRuns;  // a second each few milliseconds: the slice's wait reaches its bound
    QObject::connect(&clockRuns, &QTimer::timeout, [] { platform::clock::advance(std::chrono::seconds(1)); });
    clockRuns.start(5);
    writeOut(1, 1, "<CurrLib:Un>");
    writeOut(1, 2, "<CurrLib:Deux>");
    writeOut(2, 1, "<CurrLib:Trois>");
    const LogRefusal way = logRefusals()[1];
    bool refused = false;
    Lib_Data_BTrieve::seams::setEngine([&](uint16_t op, char* pos, void* data, uint32_t* len, char* key,
                                           uint16_t keyLen, int16_t keyNum) -> int16_t {
        const int16_t status = platform::btrcall::BTRCALL(op, pos, data, len, key, keyLen, keyNum);
        if (op == platform::btrcall::OpDelete && !std::exchange(refused, true)) {
            way.refuse(logFolder());
            nextSecond();
        }
        return status;
    });
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    clockRuns.stop();
    EXPECT_EQ(left(), std::make_pair(int64_t(0), int64_t(1)));

    way.allow(logFolder());
    nextSecond();
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_EQ(left(), std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(lineList("UDP: Data FRADx55 read: <CurrLib:Un>").size(), 1u);
    EXPECT_EQ(lineList("UDP: Data FRADx55 read: <CurrLib:Deux>").size(), 1u);
    EXPECT_GE(lineList("UDP: Data FRADx55 read: <CurrLib:Trois>").size(), 1u);
}

}  // namespace

namespace {

platform::LocalClockTime instant(const char* textValue) {
    platform::LocalClockTime t;
    EXPECT_TRUE(platform::parseInstant(textValue, t));
    return t;
}

TEST_F(FRADx55Drain, TheMinuteJobDrainsOnlyOnceFiveMinutesHavePassed) {
    const auto origin = instant("2026-12-10 10:00:00");
    platform::clock::setManual(origin + std::chrono::seconds(300), 305000);
    PbDCheckFRADx55 = origin;
    drainStartTick = 5000;
    PbBFeuilleChargee = true;
    writeOut(1, 1, "<CurrLib:Pendant la marche>");
    Frm_MainBis& engine = Frm_MainBis::get();

    engine.Timer60s_Timer();  // exactly 300 seconds: nothing yet
    EXPECT_TRUE(lineList("Warning: FRADx55").empty());
    EXPECT_TRUE(lineList("UDP: Data FRADx55 read: ").empty());
    EXPECT_EQ(lineList("Timer60s_Timer: Start").size(), 1u);
    EXPECT_EQ(lineList("Timer60s_Timer: End").size(), 1u);

    platform::clock::advance(std::chrono::seconds(1));
    engine.Timer60s_Timer();
    ASSERT_EQ(lineList("Warning: FRADx55: Not checked since: 10/12/2026 10:00:00").size(), 1u);
    const auto beginning = lineList("Timer60s_Timer: Check FRADx55: Start");
    const auto readBack = lineList("UDP: Data FRADx55 read: <CurrLib:Pendant la marche>");
    const auto fin = lineList("Timer60s_Timer: Check FRADx55: End");
    ASSERT_EQ(beginning.size(), 1u);
    ASSERT_EQ(readBack.size(), 1u);
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(PbDCheckFRADx55, origin + std::chrono::seconds(301));

    engine.Timer60s_Timer();  // the drain just ran: the next one waits five minutes again
    EXPECT_EQ(lineList("Timer60s_Timer: Check FRADx55: Start").size(), 1u);
    platform::clock::useSystem();
}

TEST_F(FRADx55Drain, TheMinuteJobWaitsForTheWindowAndForARunningDrain) {
    platform::clock::setManual(instant("2026-12-10 10:10:00"), 605000);
    PbDCheckFRADx55 = instant("2026-12-10 10:00:00");
    drainStartTick = 5000;
    Frm_MainBis& engine = Frm_MainBis::get();
    PbBFeuilleChargee = false;
    engine.Timer60s_Timer();
    PbBFeuilleChargee = true;
    PbBCheckFRADx55EnCours = true;
    engine.Timer60s_Timer();
    EXPECT_TRUE(lineList("Warning: FRADx55").empty());
    EXPECT_EQ(lineList("Timer60s_Timer: Start").size(), 2u);
    platform::clock::useSystem();
}

}  // namespace

TEST(FRADx55, ReplayDropsRdsTextsInAnyCase) {
    const struct {
        const char* textValue;
        bool replayed;
    } cases[] = {
        {"<NoStation:1><CurrNature:Mus><CurrLib:Titre>", true},
        {"<RDS:RT>Now playing", false},
        {"<rds:ps>RELAYTON", false},
        {"<NoStation:2><Rds:Rt>text", false},
        {"<RDS:PI>1234", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(FRADx55::needsReplay(c.textValue), c.replayed) << c.textValue;
}
