// The daily log's writer: a thread of its own does the file's writes, syncs and free-space
// checks, one job at a time, so that a slow or frozen disk never holds the thread that answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "foundation/DailyLogSink.h"
#include "foundation/LogBuffers.h"

namespace dailylog::writer {

// Room that came back on a full disk: less than this is a disk still full, where the lines wait.
constexpr size_t kLeastRoom = 16 * 1024;
// What the file took without being made durable, and for how long: past either the writer makes
// it durable, so that what it keeps to give again to a file that lost its name stays small.
constexpr size_t kDurableBound = size_t(4) << 20;
constexpr std::chrono::seconds kDurableAge{2};

struct Job {
    std::filesystem::path file;     // the host path of the day's file
    std::string header;             // its bytes (Windows-1252, CR LF), empty when not due
    std::string lossLine;           // the line for lines let go before these, or empty
    std::deque<std::string> lines;  // the lines, in order, taken from the list
    // The file refused the last batch: on a full disk where room came back, the newest lines
    // that fit in half of it go in, after the header and one line telling what was lost (the
    // loss before these and `stamp`, the prefix that line gets).
    bool fitWhenFull = false;
    logbuffers::LineLoss lostBefore;
    std::string stamp;
    bool durable = false;  // someone waits for these lines to be durable under the file's name
};

struct Result {
    Job job;                 // back, its lines for a later try
    sink::Outcome outcome;   // the batch
    int durableError = 0;    // the errno of making it durable, when asked
    bool durable = false;    // every line taken is durably in the file that bears the name
    bool takesMore = false;  // and the file has room for more above the reserve (asked when durable)
};

// Hands a job to the writer, which must be idle.
void start(Job job);
bool busy();
// The finished job's result, once.
std::optional<Result> take();
// Waits at most ms for the job under way to end: true when none is under way.
bool waitIdle(int ms);
// Called on the writer's thread each time a job ends.
void setFinishedHook(std::function<void()> hook);

}  // namespace dailylog::writer
