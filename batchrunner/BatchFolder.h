// The batch drop folder, the files in it that the runner starts and those it refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/Process.h"

namespace BatchFolder {

inline const std::string kFolder = "C:\\Vantremo\\Aerolune\\RLT\\";

// What a file looked like when it was seen: a file still being written changes it.
struct Stamp {
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
};

struct Found {
    std::string path;  // Windows path
    Stamp stamp;
};

struct Listing {
    std::vector<Found> files;           // the files that may start, by name
    std::vector<std::string> refusals;  // a line for each file not started (or the folder), and why
};

// The normal files matching "AL3_Relaytone*.bat" (any letter case); nothing when the folder is
// missing. Only what nobody but the runner's user (or root) can write is started: the folder and
// every folder above it up to the C: root must be theirs and writable by no one else, and reached
// without a link; a file is refused when another user owns it or may write it, when it is a
// link, when it is larger than any batch file, or when its name cannot be shown as it is.
Listing MatchingFiles();

// Starts a file the listing gave, by the very name it found there, vetted again as it is now and
// read through the descriptor that was vetted; refused when it is no longer as it was found.
platform::process::Started Start(const Found& file);

}  // namespace BatchFolder
