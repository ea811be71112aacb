// The real program's time replies while its log works hard: a backlog of player messages (20,000
// by default, or the number given) drained by the start-up replay, and the log's file system (an
// ext4 image, as root) frozen for five seconds. Reports the longest reply gap of each beside its
// median and how long it lasted. Goal: every reply under 100 ms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QCoreApplication>

#include "platform/NumericLocale.h"
#include "tests/e2e/support/Backlog.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/support/Mounts.h"

namespace {

using Clock = e2e::TimeProbe::Clock;

// The median wait of the queries sent between the two moments.
double medianMs(const e2e::TimeProbe& probe, Clock::time_point from, Clock::time_point to) {
    std::vector<double> waits;
    for (const auto& sample : probe.samples())
        if (sample.sent >= from && sample.sent <= to) waits.push_back(sample.waitedMs);
    if (waits.empty()) return 0.0;
    std::nth_element(waits.begin(), waits.begin() + ptrdiff_t(waits.size() / 2), waits.end());
    return waits[waits.size() / 2];
}

bool report(const char* what, const e2e::TimeProbe& probe, Clock::time_point from, Clock::time_point to) {
    const double longest = probe.longestWaitMs(from, to);
    std::printf("%-28s %5.2f s  time replies %5d  median %6.2f ms  longest %7.2f ms\n", what,
                std::chrono::duration<double>(to - from).count(), probe.queriesBetween(from, to),
                medianMs(probe, from, to), longest);
    return longest < 100.0;
}

bool backlog(int perStation) {
    e2e::E2eSite site;
    e2e::addBacklog(site, perStation);
    e2e::E2eProgram program(site);
    e2e::TimeProbe probe(site.port(1));
    const bool started =
        program.waitForLog("Traitement des données non encore traitées: Start", std::chrono::seconds(60));
    const auto from = Clock::now();
    const bool ended = started && program.waitForLog("Traitement des données non encore traitées: End",
                                                     std::chrono::minutes(10));
    const auto to = Clock::now();
    probe.stop();
    program.terminate();
    const int logged = e2e::backlogLogged(program.log(), perStation);
    const std::string label = std::to_string(2 * perStation) + "-message drain";
    const bool quick = report(label.c_str(), probe, from, to);
    std::printf("%-28s %d of %d messages logged\n", "", logged, 2 * perStation);
    return ended && quick && logged == 2 * perStation;
}

bool frozenDisk() {
    e2e::E2eSite site;
    support::Ext4Image disk(site.root() / "log.img", site.logFolder(), 64u << 20);
    if (!disk.mounted()) {
        std::printf("frozen log disk skipped: %s\n", disk.failure().c_str());
        return true;
    }
    e2e::E2eProgram program(site);
    if (!program.waitForStartUp()) return false;
    e2e::TimeProbe probe(site.port(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto from = Clock::now();
    const bool frozen = disk.freeze();
    for (int i = 0; Clock::now() - from < std::chrono::seconds(5); ++i) {
        e2e::sendDatagram(site.port(2), "<NoStation:2><CurrLib:Frozen " + std::to_string(i) + ">");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto to = Clock::now();
    disk.thaw();
    probe.stop();
    program.terminate();
    return report("log disk frozen 5 s", probe, from, to) && frozen;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    platform::keepNumbersInC();
    const int messages = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20000;
    const bool met = backlog(messages / 2) && frozenDisk();
    std::printf("goal (every reply under 100 ms, every message logged): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
