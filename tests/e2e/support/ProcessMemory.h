// A process's resident memory read from /proc: now, and its peak since the last reset.
#pragma once

namespace e2e {

// The resident memory of a process, in KiB; 0 when it cannot be read.
long residentKiB(long pid);
// Its highest resident memory since it started or since resetPeakResident, in KiB.
long peakResidentKiB(long pid);
// Starts the peak over from the memory the process holds now; false when the system refuses.
bool resetPeakResident(long pid);

}  // namespace e2e
