// The daily log: one stamped line per call, buffered, appended to the day's file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/LogBuffers.h"

namespace Lib_Public {

// One line: time stamp, three columns, elapsed milliseconds and the text. Display also puts it
// into the incidents list; a mail category of 0 or 1 asks for an alert mail (mailText receives
// the text sent); flush writes the buffer to the day's file when that is possible.
void TraceLog(int16_t column1, int16_t column2, int16_t column3, const std::string& text,
              bool display = false, int16_t mailCategory = -1, std::string* mailText = nullptr,
              bool flush = true);

// Rule line, text, rule line; the rule repeats the frame's first character.
void TraceLogEncadre(int16_t column1, int16_t column2, int16_t column3, const std::string& text,
                     const std::string& frame, bool display);

// Appends the list's lines to the log file (the day header first when due) and empties it.
// An empty name is the log date's file ("YYYYMMDD", written back into name); yesterday dates
// the lines and the header a day back. Lines that cannot be written stay in the list.
void TraceLogForce(logbuffers::LogList& list, std::string& name, bool yesterday, const std::string& caller);
// The file buffer into today's file: what every caller of the program asks.
void TraceLogForce(const std::string& caller = {});

// Writes the buffer, lets the user choose a log file and opens it in the text editor.
void LectureLog(const std::string& folder, const std::string& prefix);

}  // namespace Lib_Public

namespace dailylog {

// The number the next line of the file buffer gets: a mark from which lines are waited for.
using LineMark = uint64_t;
LineMark nextLine();

// A wait for every line logged before it to be durably in the file that bears its day's name
// (written, the name checked against the open file, synced), the lines from the mark on kept
// till then. Whatever a log line alone hands on is deleted only once its ticket is durable. A
// refused one (no folder known yet, or a line from the mark on let go by the buffer's bounds)
// leaves it for a later try; a held one (a write or sync refused since the ask: disk full, its
// reserve of free space reached, the folder or the file refused) may still become durable when
// the log takes lines again, as the log tries again each second.
struct Ticket {
    LineMark from = 0;
    LineMark upTo = 0;            // the number the next line got at the ask
    uint64_t ask = 0;             // answered by a sync started after it, whatever waited
    uint64_t refusalsBefore = 0;  // writes the log had seen refused at the ask
    bool refused = false;
};
enum class Durability { Pending, Durable, Held, Refused };
// Hands the waiting lines to the log's writer, asking for them to be made durable.
Ticket requestDurable(LineMark from, const std::string& caller);
// Answered once the writer's job comes back to this thread (an event, or the next flush).
Durability durability(const Ticket& ticket);
// Whether the file had room for more above its reserve when last made durable.
bool takesMore();

// Waits at most ms for the writer's jobs, each job's end taken as the event it asks for would take
// it (the next waiting lines handed on): true when no line waits. For the tests, and the end.
bool waitWritten(int ms);
// The program's end: the buffer handed to the writer and waited for, never longer than
// kLastLinesMs (a frozen disk holds no stop).
constexpr int kLastLinesMs = 5000;
void writeLastLines(const std::string& caller);

// The day header's lines, as written before the day's first lines.
std::vector<std::string> DayHeader(const std::string& caller);
// "2 D 3 H 15 Min 42 Sec" for a millisecond count, and its whole days.
std::string UptimeText(int64_t milliseconds);
int64_t UptimeDays(int64_t milliseconds);

}  // namespace dailylog
