// The five-minute drain meets the automation's write lock on a station's message file while a
// loopback client keeps asking the engine the time.
#include <gtest/gtest.h>

#include <QProcess>

#include "btrieve/Catalogue.h"
#include "btrieve/OpenClose.h"
#include "engine/EngineState.h"
#include "engine/FRADx55Drain.h"
#include "foundation/Site.h"
#include "platform/Dialogs.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Programs.h"
#include "tests/support/WrittenLog.h"
#include "tests/tools/automation/AutomationSide.h"

using enginetest::EngineTest;

namespace {

// The data folder in the program's own Windows-style form; `drive.host` maps it to the host folder
// that the base files and the hold tool use.
const std::string kData = "C:\\AL_Data\\";

// Two stations, each with file 55 and one message record, so every drain has something in each
// station's file to find.
class FRADx55Lock : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(drive.host(kData));
        std::string failedPath;
        // A non-zero result stops the test here, with `failedPath` naming the file that could not
        // be made.
        ASSERT_EQ(automation::createBaseFiles(kData, 2, {55}, failedPath), 0) << failedPath;
        for (int station : {1, 2}) {
            automation::MessageWriter writer;
            ASSERT_EQ(writer.open(kData, station), 0);
            // Each station gets one record under sequence key 1, with a text that names its
            // station.
            ASSERT_EQ(writer.insert(automation::sequenceKey(1), "EVT",
                                    "<CurrLib:Station " + std::to_string(station) + ">"),
                      0);
        }
        // The engine globals must name this folder and two stations before `InitGeneralData` and
        // the open of file 55 run; the open flag then lets the drain use the file.
        PbSDossierDataBase[0] = kData;
        PbINbStations = 2;
        Lib_Data_BTrieve_2::InitGeneralData();
        Lib_Data_BTrieve::FichierPervasiveOuvrir(0, 1, 2, 55, 0);
        PbBFRADx55Ouvert = true;
        // The drain deletes a record once its line is in the day's file.
        support::writeLogToFiles(drive);
        support::clearLogged();
    }
    // The hold tool is killed first so its lock on station 1's file is gone before file 55 is
    // closed.
    void TearDown() override {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(10000);
        }
        Lib_Data_BTrieve::FichierPervasiveFermer(0, 1, 2, 55);
        EngineTest::TearDown();
    }
    // Holds `FRADA55.bt6` for 120000 ms through a separate process and waits for its "locked"
    // line, so the drain never starts before the lock is in place.
    void holdStationOne() {
        holder.start(QString::fromStdString(support::builtProgram("al3-automation").string()),
                     {"hold", QString::fromStdString(kData + "FRADA55.bt6"), "--ms", "120000"});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), "locked");
    }
    QProcess holder;
};

}  // namespace

// The drain runs on the thread that answers time queries, so the probe shows whether that thread
// stayed free during the lock wait.
TEST_F(FRADx55Lock, TheTimeIsAnsweredWhileTheDrainWaitsAndTheLockedRecordsComeAtTheNextDrain) {
    // `bindRow(0)` binds the engine's first row and returns its port, which the probe queries.
    const quint16 port = bindRow(0);
    holdStationOne();
    e2e::TimeProbe probe(port);
    // The engine must have answered once before the drain starts, so a missing answer later points
    // at the drain.
    ASSERT_TRUE(nettest::waitUntil([&] { return !probe.samples().empty() && probe.samples()[0].answered; },
                                   std::chrono::seconds(10)));

    const auto from = e2e::TimeProbe::Clock::now();
    bool wasFound = false;
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    const auto to = e2e::TimeProbe::Clock::now();
    probe.stop();
    // Far above a reply's usual time, far below the drain's wait: a frozen thread misses it.
    EXPECT_LT(probe.longestWaitMs(from, to), 1000.0);
    // More than 20 queries in a drain of at least 3 s shows the probe kept asking throughout.
    EXPECT_GT(probe.queriesBetween(from, to), 20);
    EXPECT_GE(to - from, std::chrono::seconds(3)) << "the lock is waited out a few seconds";
    EXPECT_TRUE(wasFound);
    // Exactly one error line in all, and it is the status 84 one for station 1 after 4 tries:
    // station 2's record goes through without an error.
    EXPECT_EQ(support::loggedLines("Err:").size(), 1u);
    EXPECT_EQ(
        support::loggedLines("Err: BTRieve: Status 84 after 4 tries |File:55 Station:1 OP:04 K:00 |Sub: "
                             "Frm_MainBis:UDPDataArrival_10_Check_FRADx55")
            .size(),
        1u);
    EXPECT_TRUE(platform::dialogs::asked().empty()) << "no box holds a drain";
    // The in-progress flag is down once the drain returns, so the next drain is not turned away.
    EXPECT_FALSE(PbBCheckFRADx55EnCours);

    // With the lock gone, the second drain finds station 1's record; the third finds none, so each
    // record is delivered once.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_TRUE(wasFound) << "station 1's record, kept for this drain";
    UDPDataArrival_10_Check_FRADx55(0, 0, wasFound);
    EXPECT_FALSE(wasFound);
}
