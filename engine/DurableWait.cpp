// The wait for the log's writer, in short event passes; the log tries a refused write again
// each second by itself, so that a wait goes on soon after room comes back.
#include "engine/DurableWait.h"

#include "engine/EventPass.h"
#include "foundation/RunState.h"
#include "platform/Clock.h"

namespace engine {

bool waitDurable(const dailylog::Ticket& ticket, const bool& abandon, WhileHeld whileHeld) {
    constexpr int kPassMs = 2;
    const uint64_t until = platform::clock::tick64() + kDurableWaitMs;
    for (;;) {
        const dailylog::Durability state = dailylog::durability(ticket);
        if (state == dailylog::Durability::Durable) return true;
        if (state == dailylog::Durability::Refused) return false;
        if (state == dailylog::Durability::Held && whileHeld == WhileHeld::GiveUp) return false;
        if (abandon || Abandon || PbBArretSignale || platform::clock::tick64() >= until) return false;
        if (!passEvents(kPassMs)) return false;
    }
}

}  // namespace engine
