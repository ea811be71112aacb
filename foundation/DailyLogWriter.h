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

// Room above the reserve under which the file is said to take no more lines (the drain waits).
constexpr size_t kLeastRoom = 16 * 1024;
// What the file took without being made durable, and for how long: past either the writer makes
// it durable, so that what it keeps to give again to a file that lost its name stays small.
constexpr size_t kDurableBound = size_t(4) << 20;
constexpr std::chrono::seconds kDurableAge{2};

// The oldest waiting lines of one day, for that day's file. The writer lets no line go: what
// does not fit (a full disk, the reserve) comes back for the next try.
struct Job {
    std::filesystem::path file;     // the host path of the day's file
    std::string header;             // its bytes (Windows-1252, CR LF), empty when not due
    std::string lossLine;           // the line for lines let go before these, or empty
    std::deque<std::string> lines;  // the lines, in order, taken from the list
    bool durable = false;           // someone waits for the lines to be durable under the file's name
};

struct Result {
    // The header and the loss line, then the first `written` lines went in; `unwritten` are the
    // others, in order, for a later try.
    bool headerWritten = false;
    size_t written = 0;
    std::deque<std::string> unwritten;
    sink::Outcome outcome;   // what refused the unwritten lines (error 0 when none)
    int durableError = 0;    // the errno of making it durable, when that was done
    bool durable = false;    // every line the file took is durably in the file that bears the name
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
