// The batch drop folder, the files in it that the runner starts and those it refuses.
#pragma once

#include <string>
#include <vector>

#include "platform/process/Process.h"

namespace BatchFolder {

inline const std::string kFolder = "C:\\Vantremo\\Aerolune\\RLT\\";

struct Listing {
    std::vector<std::string> paths;     // Windows paths of the files to start, by name
    std::vector<std::string> refusals;  // a line for each file not started (or the folder), and why
};

// The normal files matching "AL3_Relaytone*.bat" (any letter case); nothing when the folder is
// missing. Only what the runner's user (or root) wrote is started: a file is refused when
// another user owns it or the folder, when others may write the folder, when it is a link,
// when it is larger than any batch file, or when its name cannot be shown as it is.
Listing MatchingFiles();

// Starts a file the listing gave, by the very name it found there, vetted again as it is now.
platform::process::Started Start(const std::string& path);

}  // namespace BatchFolder
