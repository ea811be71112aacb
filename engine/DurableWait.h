// Waiting, while the program's events run, for log lines to be durably in the day's file.
#pragma once

#include "foundation/DailyLog.h"

namespace engine {

// True once the ticket's lines are durable; false when the log refused them, or at the abort
// flag, a stop, the application's end or after kDurableWaitMs (a disk that stays frozen): what
// the lines hand on then waits for a later try.
constexpr int kDurableWaitMs = 30000;
bool waitDurable(const dailylog::Ticket& ticket, const bool& abandon);

}  // namespace engine
