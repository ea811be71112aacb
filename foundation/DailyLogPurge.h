// The once-a-day purge of old log files, on a thread of its own: a log folder on a stalled share
// never holds the thread that answers. Only plain names of the folder's own listing go, each
// removed through the folder's descriptor (platform/FolderEntries.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dailylog::purge {

// Whether an entry of that name is an old log file or log-mail copy: a plain name ending in
// ".log" (letter case aside) that begins with a date, or is a copy's, before the cut-off
// ("YYYYMMDD").
bool isOld(const std::string& name, const std::string& cutOff);

// Starts the purge of the log folder (its host path; `shownFolder` names it in the lines) unless
// one is still under way; the flush is asked for when it ends, to log what failed.
void start(const std::filesystem::path& folder, const std::string& shownFolder, const std::string& cutOff);
// The lines of the purges that ended since the last call (one per file that could not go).
std::vector<std::string> takeLines();
// Waits at most ms for the purge under way: true when none is.
bool waitIdle(int ms);

}  // namespace dailylog::purge
