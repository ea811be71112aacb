// Process-wide values that start-up sets and the engine's periodic jobs read and move on.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

inline platform::LocalClockTime PbDProchaineRelance{};  // next nightly relaunch moment
inline platform::LocalClockTime PbDTimingUECP{};

// The player's message file: found at start-up, drained at start-up and every five minutes.
inline bool PbBFRADx55Ouvert = false;
inline bool PbBFRAD059Ouvert = false;
inline bool PbBCheckFRADx55EnCours = false;
inline platform::LocalClockTime PbDCheckFRADx55{};
inline uint64_t drainStartTick = 0;  // the same start on the tick: the watchdog's five minutes
// Drains that kept their records because the log took no lines: how many, since when.
inline int32_t fradx55DrainsWaited = 0;
inline platform::LocalClockTime fradx55WaitedSince{};

// A drain starts: the moment its warning line shows and the tick the watchdog measures from.
inline void markDrainStart() {
    PbDCheckFRADx55 = platform::clock::now();
    drainStartTick = platform::clock::tick64();
}

// Back to the start of the process: no relaunch planned, no message file found or drained.
inline void resetEngineState() {
    PbDProchaineRelance = {};
    PbDTimingUECP = {};
    PbBFRADx55Ouvert = false;
    PbBFRAD059Ouvert = false;
    PbBCheckFRADx55EnCours = false;
    PbDCheckFRADx55 = {};
    fradx55DrainsWaited = 0;
    fradx55WaitedSince = {};
    drainStartTick = 0;
}
