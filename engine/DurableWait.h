// Waiting, while the program's events run, for log lines to be durably in the day's file.
#pragma once

#include "foundation/DailyLog.h"

namespace engine {

// What a wait does once the log holds the lines (a write refused since the ask): a walk waits on
// for the room to come back, a question whether the log takes lines has its answer.
enum class WhileHeld { Wait, GiveUp };

// True once the ticket's lines are durable; false when the log refused them, at the abort flag,
// a stop, the application's end or after kDurableWaitMs (a disk that stays full or frozen): what
// the lines hand on then waits for a later try.
constexpr int kDurableWaitMs = 30000;
bool waitDurable(const dailylog::Ticket& ticket, const bool& abandon, WhileHeld whileHeld = WhileHeld::Wait);

}  // namespace engine
