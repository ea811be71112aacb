// The end of a fault benchmark's run: what the time probe saw over the fault, then how long a stop
// signal takes to end the real program.
#pragma once

#include <chrono>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/TimeProbe.h"

namespace bench {

struct Watched {
    double longestMs = 0;  // the longest wait for a time reply over the fault
    int queries = 0;
    double stopMs = 0;
    bool stopped = false;  // the program ended (within 30 s)
};

// Stops the probe at the end of the fault, then signals the program and times its end.
inline Watched stopAfter(e2e::TimeProbe& probe, e2e::TimeProbe::Clock::time_point from,
                         e2e::TimeProbe::Clock::time_point to, e2e::E2eProgram& program) {
    using namespace std::chrono;
    Watched watched;
    watched.longestMs = probe.longestWaitMs(from, to);
    watched.queries = probe.queriesBetween(from, to);
    probe.stop();
    const auto asked = steady_clock::now();
    watched.stopped = program.terminate(seconds{30}).has_value();
    watched.stopMs = duration<double, std::milli>(steady_clock::now() - asked).count();
    return watched;
}

}  // namespace bench
