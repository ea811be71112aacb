// The log disk's outages: the first failure begins one, a steady stretch of writing ends it.
#include "foundation/DailyLogOutage.h"

namespace dailylog {

bool Outage::failed(uint64_t tick) {
    const bool begins = !begun_ || (wroteSinceFailure_ && tick - lastFailure_ >= kSteadyMs);
    begun_ = true;
    wroteSinceFailure_ = false;
    lastFailure_ = tick;
    return begins;
}

}  // namespace dailylog
