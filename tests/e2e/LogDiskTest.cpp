// The real program's log on real disks: a large backlog of player messages replayed at start-up
// while a station asks the time, a frozen log file system (fsfreeze), the log disk reaching its
// reserve (the error report with the workbook's disk frozen), and a file-system error after a
// drain (ext4 remounted read-only, then repaired): time replies stay quick and every message
// deleted from the files is in the log.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/support/Backlog.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/Flood.h"
#include "tests/e2e/support/LogFaults.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/Mounts.h"
#include "tests/support/Programs.h"
#include "tests/support/WindowsFiles.h"

namespace {

const std::string kReplayStart = "Traitement des données non encore traitées: Start";
const std::string kReplayEnd = "Traitement des données non encore traitées: End";

TEST(LogDisk, ABacklogOf20000MessagesIsReplayedWhileEveryTimeReplyStaysQuick) {
    constexpr int kPerStation = 10000;
    e2e::E2eSite site;
    e2e::addBacklog(site, kPerStation);
    e2e::E2eProgram program(site);
    e2e::TimeProbe probe(site.port(1));
    ASSERT_TRUE(program.waitForLog(kReplayStart, std::chrono::seconds(30))) << program.log();
    const auto from = e2e::TimeProbe::Clock::now();
    ASSERT_TRUE(program.waitForLog(kReplayEnd, std::chrono::seconds(120)));
    const auto to = e2e::TimeProbe::Clock::now();
    probe.stop();
    EXPECT_GT(probe.queriesBetween(from, to), 10);
    EXPECT_LT(probe.longestWaitMs(from, to), 100.0);
    EXPECT_FALSE(site.playerMessagesLeft(1));
    EXPECT_FALSE(site.playerMessagesLeft(2));
    ASSERT_EQ(program.terminate(), 0);
    // Waiting at the stop, found in the log after the start.
    EXPECT_EQ(e2e::backlogLogged(program.log(), kPerStation), 2 * kPerStation);
}

// The start-up replay on a log disk with room for the start's lines and a few of its own waits,
// with no station sending; the rest of the room comes back at once: the replay ends within
// seconds, not at its slice's bound, and every message is in the log.
TEST(LogDisk, AReplayWaitingForRoomGoesOnWithinSecondsOfItsReturn) {
    constexpr int kPerStation = 1000;
    e2e::E2eSite site;
    e2e::SmallDisk disk(site.logFolder(), e2e::withLogReserve(8u << 20));
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
    e2e::addBacklog(site, kPerStation);
    disk.fill();
    disk.leaveRoom(size_t(e2e::logReserveOf(site.logFolder())) + (32u << 10));
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForLog(kReplayStart, std::chrono::seconds(30))) << program.log();
    ASSERT_TRUE(program.waitForLog("UDP: Data FRADx55 read: ", std::chrono::seconds(30))) << program.log();
    ASSERT_TRUE(site.playerMessagesLeft(1));
    disk.empty();
    const auto freed = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.waitForLog(kReplayEnd, std::chrono::seconds(60))) << program.log();
    EXPECT_LT(std::chrono::steady_clock::now() - freed, std::chrono::seconds(10));
    EXPECT_FALSE(site.playerMessagesLeft(1));
    EXPECT_FALSE(site.playerMessagesLeft(2));
    ASSERT_EQ(program.terminate(), 0);
    const std::string log = program.log();
    EXPECT_EQ(e2e::backlogLogged(log, kPerStation), 2 * kPerStation);
    EXPECT_EQ(log.find(" lines lost"), std::string::npos);
}

// Five seconds of a frozen log disk, as a snapshot backup makes: the time is answered throughout,
// and what the stations sent meanwhile reaches the file once it thaws.
TEST(LogDisk, AFrozenLogFileSystemHoldsNoTimeReplyAndItsLinesComeAfter) {
    e2e::E2eSite site;
    support::Ext4Image disk(site.root() / "log.img", site.logFolder(), 64u << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.failure();
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForStartUp()) << program.log();
    e2e::TimeProbe probe(site.port(1));
    ASSERT_TRUE(support::eventually([&] { return !probe.samples().empty(); }, std::chrono::seconds(5)));

    ASSERT_TRUE(disk.freeze()) << disk.failure();
    const auto from = e2e::TimeProbe::Clock::now();
    std::vector<std::string> sent;
    for (int i = 0; e2e::TimeProbe::Clock::now() - from < std::chrono::seconds(5); ++i) {
        sent.push_back("<NoStation:2><CurrLib:Frozen " + std::to_string(i) + ">");
        e2e::sendDatagram(site.port(2), sent.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto to = e2e::TimeProbe::Clock::now();
    ASSERT_TRUE(disk.thaw()) << disk.failure();
    EXPECT_GT(probe.queriesBetween(from, to), 50);
    EXPECT_LT(probe.longestWaitMs(from, to), 100.0);
    probe.stop();

    for (const std::string& text : sent)
        EXPECT_TRUE(program.waitForLog("UDP: Data arrival Bis: " + text)) << text;
    EXPECT_EQ(program.terminate(), 0);
}

size_t mailsSaying(const mailtest::SmtpPeer& peer, const std::string& text) {
    size_t found = 0;
    for (const QJsonObject& mail : peer.received())
        found += mailtest::text(mail["body"]).find(text) != std::string::npos;
    return found;
}

// The log disk reaching its reserve while a station asks the time and the workbook's disk is
// frozen: the error report (the workbook saved, the framed block, the mail to the support) holds
// no reply; the workbook is written once its disk thaws, and the line that met the reserve
// reaches the log once there is room again.
TEST(LogDisk, ReachingItsReserveIsReportedWhileEveryTimeReplyStaysQuick) {
    e2e::E2eSite site;
    e2e::SmallDisk logDisk(site.logFolder(), e2e::withLogReserve(4u << 20));
    if (!logDisk.mounted()) GTEST_SKIP() << logDisk.refusal();
    const std::filesystem::path workbookFolder = site.host("C:\\Vantremo\\Aerolune\\Local\\AL3_Relaytone\\");
    support::Ext4Image workbookDisk(site.root() / "workbook.img", workbookFolder, 16u << 20);
    if (!workbookDisk.mounted()) GTEST_SKIP() << workbookDisk.failure();
    mailtest::SmtpPeer peer(site.root() / "smtp");
    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForStartUp()) << program.log();
    e2e::TimeProbe probe(site.port(1));
    ASSERT_TRUE(support::eventually([&] { return !probe.samples().empty(); }, std::chrono::seconds(5)));

    ASSERT_TRUE(workbookDisk.freeze()) << workbookDisk.failure();
    const auto from = e2e::TimeProbe::Clock::now();
    logDisk.fill();
    const std::string message = "<NoStation:2><CurrLib:At the reserve>";
    e2e::sendDatagram(site.port(2), message);
    const std::string reserve = "Free space below the log's reserve";
    ASSERT_TRUE(
        support::eventually([&] { return mailsSaying(peer, reserve) == 1; }, std::chrono::seconds(20)))
        << program.log();
    // Replies go on while the workbook still waits for its disk.
    const auto mailed = e2e::TimeProbe::Clock::now();
    EXPECT_TRUE(
        support::eventually([&] { return probe.queriesBetween(mailed, e2e::TimeProbe::Clock::now()) > 20; },
                            std::chrono::seconds(5)));
    const auto to = e2e::TimeProbe::Clock::now();
    EXPECT_LT(probe.longestWaitMs(from, to), 100.0);
    probe.stop();

    ASSERT_TRUE(workbookDisk.thaw()) << workbookDisk.failure();
    EXPECT_TRUE(support::eventually(
        [&] {
            return support::readBytes(workbookFolder / "Global_Export.log").find("Global.xls: done") !=
                   std::string::npos;
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(std::filesystem::exists(workbookFolder / "Global.xls"));
    logDisk.empty();
    // The log tries the file again when a line comes.
    const std::string heard = "UDP: Data arrival Bis: " + message;
    EXPECT_TRUE(support::eventually(
        [&] {
            e2e::sendDatagram(site.port(2), "<NoStation:2><CurrLib:Room again>");
            return program.logPosition(heard) != std::string::npos;
        },
        std::chrono::seconds(20)))
        << program.log();
    EXPECT_TRUE(program.waitForLog(reserve));
    EXPECT_EQ(program.terminate(), 0);
    ::unsetenv("AL3_SMTP_SERVER");
}

// A file-system error right after the start-up replay: the disk takes no more writes and is
// repaired; every message the replay deleted is in the repaired log.
TEST(LogDisk, AFileSystemErrorAfterADrainLeavesEveryMessageInTheLog) {
    constexpr int kPerStation = 100;
    e2e::E2eSite site;
    support::Ext4Image disk(site.root() / "log.img", site.logFolder(), 64u << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.failure();
    e2e::addBacklog(site, kPerStation);
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForLog(kReplayEnd, std::chrono::seconds(60))) << program.log();
    ASSERT_TRUE(disk.triggerError());
    EXPECT_EQ(program.terminate(), 0);
    ASSERT_TRUE(disk.repair()) << disk.failure();

    EXPECT_FALSE(site.playerMessagesLeft(1));
    EXPECT_FALSE(site.playerMessagesLeft(2));
    EXPECT_EQ(e2e::backlogLogged(program.log(), kPerStation), 2 * kPerStation);
}

}  // namespace
