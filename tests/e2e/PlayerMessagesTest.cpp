// The player's message file replayed at start-up, and a station's UDP message handed on after it.
#include <gtest/gtest.h>

#include "tests/e2e/support/AutomationLock.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/support/Programs.h"

namespace {

TEST(PlayerMessages, LeftBeforeTheStartAreReplayedAndDeleted) {
    e2e::E2eSite site;
    site.addPlayerMessage(1, "20261210000001", "EVT", "<NoStation:1><CurrNature:Mus><CurrLib:Morceau A>");
    site.addPlayerMessage(1, "20261210000002", "RDS", "<rds:rt>Now playing");
    site.addPlayerMessage(2, "20261210000003", "EVT", "<NoStation:2><CurrNature:Pub><CurrLib:Spot B>");
    site.addPlayerMessage(2, "20261210000004", "RDS", "<RDS:PS>RELAYTON");

    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();
    EXPECT_FALSE(site.playerMessagesLeft(1));
    EXPECT_FALSE(site.playerMessagesLeft(2));

    // Each message leaves its drain line inside the framed replay before it is deleted (which
    // texts are handed on is a table test of the shell).
    const size_t start = program.logPosition("Traitement des données non encore traitées: Start");
    const size_t end = program.logPosition("Traitement des données non encore traitées: End");
    EXPECT_LT(start, end);
    for (const char* line :
         {"read: <NoStation:1><CurrNature:Mus><CurrLib:Morceau A> |Nature: EVT  |CurrNature: Mus",
          "read: <rds:rt>Now playing |Nature: RDS  |CurrNature: ",
          "read: <NoStation:2><CurrNature:Pub><CurrLib:Spot B> |Nature: EVT  |CurrNature: Pub",
          "read: <RDS:PS>RELAYTON |Nature: RDS  |CurrNature: "}) {
        const size_t at = program.logPosition(std::string("UDP: Data FRADx55 ") + line);
        EXPECT_TRUE(at > start && at < end) << line;
    }
    EXPECT_EQ(program.terminate(), 0);
}

TEST(PlayerMessages, AMessageForStationTwoIsQueuedAndHandedOnAfterStartUp) {
    e2e::E2eSite site;
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();

    const std::string message = "<NoStation:2><CurrNature:Mus><CurrLib:Titre UDP>";
    e2e::sendDatagram(site.port(2), message);
    ASSERT_TRUE(program.waitForLog("TimerDataArrival_Timer: Chaine: " + message)) << program.log();
    const size_t fin = program.logPosition("Traitement des données non encore traitées: End");
    const size_t arrival = program.logPosition("UDP: Data arrival: ");
    EXPECT_GT(arrival, fin);
    EXPECT_GT(program.logPosition("TimerDataArrival_Timer: Chaine: " + message), arrival);
    EXPECT_EQ(program.terminate(), 0);
}

// The automation holds station 1's file through the start-up: the replay waits for it a few
// seconds while the time is answered, gives that station up with one line, and the messages
// it could not delete are taken by the next run.
TEST(PlayerMessages, AFileTheAutomationHoldsAtStartUpLeavesTheTimeAnsweredAndItsMessagesForLater) {
    e2e::E2eSite site;
    site.addPlayerMessage(1, "20261210000001", "EVT", "<NoStation:1><CurrNature:Mus><CurrLib:Morceau A>");
    site.addPlayerMessage(2, "20261210000002", "EVT", "<NoStation:2><CurrNature:Pub><CurrLib:Spot B>");
    e2e::AutomationLock lock(site, "C:\\AL_Data\\FRADA55.bt6");
    ASSERT_TRUE(lock.held());

    e2e::ProgramOptions options;
    options.answers = "ok";  // any box is written to standard error
    e2e::E2eProgram program(site, options);
    e2e::TimeProbe probe(site.port(1));
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: Start")) << program.log();
    const auto from = e2e::TimeProbe::Clock::now();
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();
    const auto to = e2e::TimeProbe::Clock::now();
    probe.stop();
    EXPECT_LT(probe.longestWaitMs(from, to), 1000.0);
    EXPECT_GT(probe.queriesBetween(from, to), 20);

    const std::string log = program.log();
    EXPECT_NE(log.find("Err: BTRieve: Status 84 after 4 tries |File:55 Station:1 OP:04 K:00 |Sub: "
                       "Frm_Main:Form_Load"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Err: Fichier :"), std::string::npos) << "no report, so no box: " << log;
    EXPECT_EQ(program.terminate(), 0);
    EXPECT_EQ(program.errorOutput().find("[dialog]"), std::string::npos) << program.errorOutput();
    EXPECT_TRUE(site.playerMessagesLeft(1));
    EXPECT_FALSE(site.playerMessagesLeft(2));

    lock.release();
    e2e::E2eProgram next(site, options);
    // The day's log holds both runs: the second replay's end is the second one.
    const std::string end = "Traitement des données non encore traitées: End";
    ASSERT_TRUE(support::eventually(
        [&] {
            const std::string both = next.log();
            const size_t first = both.find(end);
            return first != std::string::npos && both.find(end, first + 1) != std::string::npos;
        },
        std::chrono::seconds(20)))
        << next.log();
    EXPECT_FALSE(site.playerMessagesLeft(1));
    EXPECT_EQ(next.terminate(), 0);
}

// A stop signal while the replay waits for the automation's lock: the program shuts down in
// order at once, and the message it could not delete stays in the file.
TEST(PlayerMessages, AStopSignalDuringTheWaitForAHeldFileEndsTheProgramInOrder) {
    e2e::E2eSite site;
    site.addPlayerMessage(1, "20261210000001", "EVT", "<NoStation:1><CurrNature:Mus><CurrLib:Morceau A>");
    e2e::AutomationLock lock(site, "C:\\AL_Data\\FRADA55.bt6");
    ASSERT_TRUE(lock.held());

    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: Start")) << program.log();
    EXPECT_EQ(program.terminate(std::chrono::seconds(8)), 0);
    const std::string log = program.log();
    EXPECT_NE(log.find("Pervasive Files: Closed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Err: BTRieve: Status 84"), std::string::npos) << "the wait ended before its bound";
    EXPECT_TRUE(site.playerMessagesLeft(1));
}

}  // namespace
