// When the log's failures to write are reported: once per outage of its disk, not once per
// failed write.
#pragma once

#include <cstdint>

namespace dailylog {

// An outage begins at a failed write and ends once the log has written again and then gone
// kSteadyMs from its last failure without another: a disk that fails and recovers in turns is
// one outage, reported at its first failure.
class Outage {
public:
    static constexpr uint64_t kSteadyMs = 5 * 60 * 1000;

    // A write failed at that tick: true when it begins an outage, which is then reported.
    bool failed(uint64_t tick);
    // A write went through.
    void wrote() { wroteSinceFailure_ = true; }

private:
    bool begun_ = false;
    bool wroteSinceFailure_ = false;
    uint64_t lastFailure_ = 0;
};

}  // namespace dailylog
