// The real program's start-up replay meets the automation's write lock on station 1's message
// file while a client asks the time every 10 ms: the longest wait for a reply while the replay
// waits, how long the replay took, and how long a stop signal then takes. Goal: every reply
// within 100 ms, the replay done within 5 s, the stop within the launcher's 10 s grace.
// Cases: the lock kept past the replay's patience, and the lock let go during it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "bench/support/TimedStop.h"
#include "platform/NumericLocale.h"
#include "tests/e2e/support/AutomationLock.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/TimeProbe.h"

using namespace std::chrono;

namespace {

struct Outcome : bench::Watched {
    bool replayed = false;
    double replayMs = 0;
};

// releaseAfter: how long into the replay the automation lets go (zero: it keeps the lock).
Outcome run(milliseconds releaseAfter) {
    Outcome outcome;
    e2e::E2eSite site(1);
    site.addPlayerMessage(1, "20261210000001", "EVT", "<NoStation:1><CurrNature:Mus><CurrLib:Morceau A>");
    e2e::AutomationLock lock(site, "C:\\AL_Data\\FRADA55.bt6");
    if (!lock.held()) return outcome;
    e2e::ProgramOptions options;
    options.answers = "abort";
    e2e::E2eProgram program(site, options);
    e2e::TimeProbe probe(site.port(1));
    if (!program.waitForLog("Traitement des données non encore traitées: Start", seconds{30})) return outcome;
    const auto from = e2e::TimeProbe::Clock::now();
    if (releaseAfter > milliseconds{0}) {
        std::this_thread::sleep_for(releaseAfter);
        lock.release();
    }
    outcome.replayed = program.waitForLog("Traitement des données non encore traitées: End", seconds{30});
    const auto to = e2e::TimeProbe::Clock::now();
    static_cast<bench::Watched&>(outcome) = bench::stopAfter(probe, from, to, program);
    outcome.replayMs = duration<double, std::milli>(to - from).count();
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("AL3_BIN_DIR", AL3_BENCH_BIN_DIR, 0);
    ::setenv("AL3_SOURCE_DIR", AL3_BENCH_SOURCE_DIR, 0);
    QCoreApplication application(argc, argv);
    platform::keepNumbersInC();
    const struct {
        const char* name;
        milliseconds releaseAfter;
    } cases[] = {{"lock kept", milliseconds{0}}, {"lock let go at 1.5 s", milliseconds{1500}}};
    bool met = true;
    std::printf("%-22s %8s %14s %10s %12s\n", "automation", "queries", "longest wait", "replay",
                "stop signal");
    for (const auto& c : cases) {
        const Outcome o = run(c.releaseAfter);
        if (!o.replayed) {
            std::printf("%-22s the replay never ended (or the lock was never taken)\n", c.name);
            met = false;
            continue;
        }
        std::printf("%-22s %8d %11.1f ms %7.0f ms %9.0f ms%s\n", c.name, o.queries, o.longestMs, o.replayMs,
                    o.stopMs, o.stopped ? "" : " (did not end)");
        met = met && o.longestMs < 100.0 && o.replayMs < 5000.0 && o.stopped && o.stopMs < 10000.0;
    }
    std::printf("goal (every reply within 100 ms, the replay within 5 s, the stop within 10 s): %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
