// The real program on a two-station site under a flood of long texts on station 1's port (3,000
// datagrams a second of "<NoStation:1>" and a thousand characters, by default for a minute),
// while station 2 asks the time ten times a second. Reports the growth of the program's memory
// and of its log per minute, and the time replies. With "small-disk" the log folder is a small
// file system (as root) that the flood fills up to the log's reserve. Goals: memory within a few
// tens of MB of idle (at most 48 MB more), every reply, p99 under 100 ms; on the small disk the
// reserve kept.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QCoreApplication>

#include "foundation/DailyLogSink.h"
#include "platform/NumericLocale.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/Flood.h"
#include "tests/e2e/support/LogFaults.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    platform::keepNumbersInC();
    e2e::FloodOptions flood;
    bool smallDisk = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "small-disk") == 0)
            smallDisk = true;
        else if (i == 1)
            flood.length = std::chrono::seconds(std::atoi(argv[i]));
        else
            flood.perSecond = std::atoi(argv[i]);
    }
    if (flood.length.count() <= 0) flood.length = std::chrono::seconds(60);

    e2e::E2eSite site;
    std::unique_ptr<e2e::SmallDisk> disk;
    if (smallDisk) {
        disk = std::make_unique<e2e::SmallDisk>(site.logFolder(), e2e::withLogReserve(16u << 20));
        if (!disk->mounted()) {
            std::printf("small disk refused: %s\n", disk->refusal().c_str());
            return 1;
        }
    }
    e2e::E2eProgram program(site, e2e::startingAt("2026-12-10 09:00:00"));
    if (!program.waitForStartUp()) {
        std::fprintf(stderr, "start-up did not finish\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // settled
    const long rssBefore = e2e::residentKiB(program.pid());
    const uintmax_t logBefore = e2e::logBytes(site.logFolder());
    // In two halves: the second shows whether the memory still grows once the bounds are reached.
    e2e::FloodOptions half = flood;
    half.length = flood.length / 2;
    e2e::FloodRun run = e2e::runFlood(site.port(1), site.port(2), half);
    const long rssHalfway = e2e::residentKiB(program.pid());
    const e2e::FloodRun second = e2e::runFlood(site.port(1), site.port(2), half);
    run.sent += second.sent;
    run.queries += second.queries;
    run.answered += second.answered;
    run.latencyMs.insert(run.latencyMs.end(), second.latencyMs.begin(), second.latencyMs.end());
    const long rssAfter = e2e::residentKiB(program.pid());
    const uintmax_t logAfter = e2e::logBytes(site.logFolder());
    const uintmax_t freeAfter = e2e::freeBytes(site.logFolder());
    const bool alive = program.running();
    program.terminate();

    const double minutes = double(flood.length.count()) / 60000.0;
    const double rssGrowthMb = double(rssAfter - rssBefore) / 1024.0;
    std::printf("flood: %d datagrams of %zu bytes in %.0f s (%d a second) on station %d\n", run.sent,
                flood.textLength, minutes * 60, flood.perSecond, flood.station);
    std::printf(
        "memory: %.1f MB before, %.1f MB halfway, %.1f MB after: %+.1f MB in all, %+.1f MB a minute "
        "in the second half\n",
        double(rssBefore) / 1024, double(rssHalfway) / 1024, double(rssAfter) / 1024, rssGrowthMb,
        double(rssAfter - rssHalfway) / 1024 / (minutes / 2));
    std::printf("log: %.1f MB before, %.1f MB after: %.1f MB a minute\n", double(logBefore) / 1e6,
                double(logAfter) / 1e6, double(logAfter - logBefore) / 1e6 / minutes);
    std::printf("time replies: %d of %d; p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", run.answered, run.queries,
                run.percentileMs(0.5), run.percentileMs(0.99), run.longestMs());
    bool met = alive && rssGrowthMb < 48 && run.answered == run.queries && run.percentileMs(0.99) < 100;
    if (smallDisk) {
        const uintmax_t reserve = e2e::logReserveOf(site.logFolder());
        const bool kept = freeAfter >= reserve;
        std::printf("small disk: %.1f MB free after, reserve %.1f MB: %s\n", double(freeAfter) / 1e6,
                    double(reserve) / 1e6, kept ? "kept" : "NOT kept");
        met = met && kept;
    }
    std::printf("goal (memory at most 48 MB above idle, every reply, p99 under 100 ms%s): %s\n",
                smallDisk ? ", the reserve kept" : "", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
