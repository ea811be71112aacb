// The daily log's own process-wide state, shared by the line writer and the file writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/DailyLogOutage.h"
#include "foundation/DailyLogWriter.h"
#include "foundation/LogBuffers.h"

namespace dailylog {

// The job the writer has under way, and what its end settles on this side.
struct JobUnderWay {
    writer::Job job;  // until the writer has it
    logbuffers::LogList* list = nullptr;
    uint64_t asks = 0;      // the durability asks made before it started
    std::string fileName;   // the Windows name, for the failure's text
    std::string headerDay;  // the day whose header the job writes, or empty
    std::string caller;
    bool folderMade = false;        // the log folder was made again for this job
    logbuffers::LineLoss lost;      // lines the list let go before the job's, told in it
    bool tracksDurability = false;  // the file buffer's lines, whose durability is waited for
};

struct State {
    int64_t elapsedBase = 0;  // moment the elapsed column is measured from
    bool blankLine = false;   // the last line handled was the empty line
    bool flushGuard = false;  // the file writer is running
    std::string headerDay;    // day whose header was last written
    std::string purgeDay;     // day old files were last purged
    bool rebootAdvised = false;
    bool rebootOverdue = false;
    Outage outage;           // failures to write are reported once per outage
    std::string lossReason;  // why lines were lost since the last write, when known
    std::string failedFile;  // the file a write failed on, tried again at retryAt
    uint64_t retryAt = 0;    // platform tick
    std::optional<JobUnderWay> underWay;
    bool flushWaits = false;  // a flush came while the writer was busy
    // Asks that the file buffer's lines be made durable: made, answered durable, refused.
    uint64_t asks = 0, asksDurable = 0, asksRefused = 0;
    bool takesMore = false;  // the last durable write left room above the reserve
};

State& state();
// Back to the start of the process: this state fresh, no line waiting in either list, the day's
// file closed.
void resetDailyLog();

// The flush's side of the writer (DailyLogJobs.cpp): the job handed on, and the end of the last
// one taken back, under the flush guard.
void startJob(JobUnderWay underWay, bool resolveAgain);
void collectFinishedJob();

// A line stamped as TraceLog stamps it, with no column values.
std::string stampedLine(const std::string& text);

}  // namespace dailylog
