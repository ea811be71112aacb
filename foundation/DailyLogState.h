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
    logbuffers::LogList* list = nullptr;
    uint64_t first = 0;       // the number of its first line in the list
    logbuffers::Day day = 0;  // the day its lines were stamped on
    std::string fileName;     // the Windows name, for the failure's text
    std::string headerDay;    // the day whose header the job writes, or empty
    std::string caller;
    logbuffers::LineLoss lost;  // lines the list let go before the job's, told in it
    bool durableAsked = false;  // the writer makes the lines durable for the asks so far
    uint64_t asks = 0;
    bool tracksDurability = false;  // the file buffer's lines, whose durability is waited for
    size_t lines = 0;               // handed to the writer, and the stamps of the first and last
    std::string firstStamp, lastStamp;
};

struct State {
    int64_t elapsedBase = 0;  // moment the elapsed column is measured from
    bool blankLine = false;   // the last line handled was the empty line
    bool flushGuard = false;  // the file writer is running
    std::string headerDay;    // day whose header was last written
    std::string purgeDay;     // day old files were last purged
    bool rebootAdvised = false;
    bool rebootOverdue = false;
    Outage outage;            // failures to write are reported once per outage
    std::string lossReason;   // why lines were lost since the last write, when known
    std::string failedFile;   // the file a write failed on, tried again at retryAt
    uint64_t retryAt = 0;     // platform tick
    bool retryArmed = false;  // a timer flushes at retryAt
    std::optional<JobUnderWay> underWay;
    bool flushWaits = false;  // a flush came while the writer was busy
    // File buffer line numbers: tickets ask for every line before askedThrough; every line before
    // durableThrough is durably in the file bearing its name, or was let go by the bounds.
    uint64_t askedThrough = 0, durableThrough = 0;
    // Asks made, and those a sync started after them answered (the room above the reserve is
    // then known as it was after the ask).
    uint64_t asks = 0, asksSynced = 0;
    uint64_t refusals = 0;   // writes or syncs refused: the log holds what was asked before
    bool takesMore = false;  // the last durable write left room above the reserve
};

State& state();
// Back to the start of the process: this state fresh, no line waiting in either list, the day's
// file closed.
void resetDailyLog();

// The flush's side of the writer (DailyLogJobs.cpp), under the flush guard: the oldest waiting
// lines of one day handed on, and the end of the last job taken back.
void startJob(JobUnderWay underWay, std::string header);
void collectFinishedJob();
// A ticket waits for a sync: one asked since the last, or lines asked for not yet durable.
bool durableWaits();
// A flush at retryAt, with or without new lines, while lines or a ticket wait for a file that
// refused them.
void armRetry();

// At the program's end, the lines the log could not write noted beside the settings; at the
// next run's first header, told in one line (DailyLogLeftOver.cpp).
void noteLinesLeft();
void tellLinesLeftByLastRun();

// A line stamped as TraceLog stamps it, with no column values.
std::string stampedLine(const std::string& text);

}  // namespace dailylog
