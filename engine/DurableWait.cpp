// The wait for the log's writer, in short event passes.
#include "engine/DurableWait.h"

#include "engine/EventPass.h"
#include "foundation/RunState.h"
#include "platform/Clock.h"

namespace engine {

bool waitDurable(const dailylog::Ticket& ticket, const bool& abandon) {
    constexpr int kPassMs = 2;
    const uint64_t until = platform::clock::tick64() + kDurableWaitMs;
    for (;;) {
        const dailylog::Durability state = dailylog::durability(ticket);
        if (state != dailylog::Durability::Pending) return state == dailylog::Durability::Durable;
        if (abandon || Abandon || PbBArretSignale || platform::clock::tick64() >= until) return false;
        if (!passEvents(kPassMs)) return false;
    }
}

}  // namespace engine
