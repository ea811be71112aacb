// The real program under a flood of long texts from loopback, its log folder a small disk: its
// memory stays bounded, its log stops at the reserve of free space, every time query is answered,
// and once room comes back the log says what it lost. The figures are the benchmark's (bench/udp).
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/DailyLogSink.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/Flood.h"
#include "tests/e2e/support/HostileTraffic.h"
#include "tests/e2e/support/LogFaults.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRoom = 16u << 20;  // the small disk above the log's reserve
// What the operator frees after the flood: room for what the log held at its bounds and for the
// lines of the texts still queued.
constexpr size_t kGivenBack = 64u << 20;
constexpr long kMemoryLimitKiB = 48 * 1024;  // above idle: queues and the log's buffer, bounded

TEST(Flood, LongTextsOnASmallDiskKeepMemoryAndLogBoundedAndEveryTimeQueryAnswered) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's quarantine holds freed memory and its checks slow every read: the figures
    // would be its own. The bounds' code runs under it in the queue and log tests.
    GTEST_SKIP() << "memory and pace under a flood are measured without the sanitizers";
#endif
    e2e::E2eSite site;
    e2e::SmallDisk disk(site.logFolder(), e2e::withLogReserve(kRoom + kGivenBack));
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
    std::ofstream(site.logFolder() / "older files", std::ios::binary) << std::string(kGivenBack, 'o');
    e2e::E2eProgram program(site, e2e::startingAt("2026-12-10 09:00:00"));
    ASSERT_TRUE(program.waitForStartUp()) << program.log();

    const long idle = e2e::residentKiB(program.pid());
    const uintmax_t logBefore = e2e::logBytes(site.logFolder());
    e2e::FloodOptions flood;
    flood.length = std::chrono::seconds(15);  // 45,000 texts: four times a queue's bound
    const e2e::FloodRun run = e2e::runFlood(site.port(1), site.port(2), flood);
    const long flooded = e2e::residentKiB(program.pid());
    const uintmax_t logAfter = e2e::logBytes(site.logFolder());

    ASSERT_TRUE(program.running());
    EXPECT_GT(run.queries, 100);
    EXPECT_EQ(run.answered, run.queries);
    EXPECT_LT(flooded - idle, kMemoryLimitKiB) << idle << " KiB idle, " << flooded << " KiB flooded";
    EXPECT_GT(logAfter, logBefore);
    EXPECT_LE(logAfter, logBefore + kRoom);
    EXPECT_GE(e2e::freeBytes(site.logFolder()), e2e::logReserveOf(site.logFolder()));

    // Room again: the log takes every line it held, and a station the flood did not touch is
    // handed on after them.
    fs::remove(site.logFolder() / "older files");
    const std::string after = "<NoStation:2><CurrLib:After the flood>";
    e2e::sendDatagram(site.port(2), after);
    ASSERT_TRUE(program.waitForLog("TimerDataArrival_Timer: Chaine: " + after, std::chrono::seconds(30)))
        << "not handed on";
    ASSERT_EQ(program.terminate(), 0);
    EXPECT_GE(e2e::freeBytes(site.logFolder()), e2e::logReserveOf(site.logFolder()));

    const std::string log = program.log();
    // What the buffer's bounds could not hold went, the oldest first (the refusal's own report and
    // the queue's first warning among them): a line says how many and from when to when, one for
    // each stretch the bounds let go between two writes that found a little room.
    std::string lossLines;
    for (size_t at = log.find(" lines lost"); at != std::string::npos; at = log.find(" lines lost", at + 1))
        lossLines += log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at)) + "\n";
    const int reserveLosses = e2e::countLines(log, "Warning: Log: Free space below the log's reserve: ");
    EXPECT_GE(reserveLosses, 1) << lossLines;
    EXPECT_EQ(e2e::countLines(log, " lines lost, from 09:00:"), reserveLosses) << lossLines;
    EXPECT_EQ(e2e::foreignLogLines(log), std::vector<std::string>{});
}

}  // namespace
