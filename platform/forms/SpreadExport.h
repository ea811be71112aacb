// The grid's export written by a thread of its own, in the order asked, so that a slow or frozen
// disk never holds the thread that answers: the cells are taken on that thread, the files off it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Status.h"
#include "platform/xls/Workbook.h"

namespace platform::forms {

struct SpreadExport {
    std::string file, report;                    // the Windows names, for the texts
    std::filesystem::path hostFile, hostReport;  // where they are written; no report when empty
    std::string stamp;                           // the report line's time, taken with the cells
    xls::Sheet sheet;
};

struct ExportOutcome {
    Status status;
    std::string reportRefused;  // the report file, when a symbolic link in its place was refused
};

// "YYYY-MM-DD hh:mm:ss", the time a report line starts with.
std::string reportStamp();
// One line into a report file, which it replaces unless appending; false when a symbolic link in
// the file's place was refused.
bool writeReportLine(const std::filesystem::path& hostReport, const std::string& stamp,
                     const std::string& line, bool append);

// Writes the workbook, replaced whole, and the line of its outcome into the report file.
ExportOutcome writeExport(const SpreadExport& job);

// Hands the export to the writer's thread; `done` runs later on the application's thread (a
// queued event) with the outcome. An export of the same workbook still waiting there gives way
// to this one, whose cells are newer: the file ends with the last cells handed on.
void exportLater(SpreadExport job, std::function<void(const ExportOutcome&)> done);
// Hands the export on and waits for it, written after every export handed on before it.
ExportOutcome exportNow(SpreadExport job);
// Waits at most ms for the exports handed on: true when none is left.
bool waitExports(int ms);

}  // namespace platform::forms
