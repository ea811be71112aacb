// Remembers the previous poll's files and when each last changed.
#include "batchrunner/SteadyFiles.h"

namespace BatchFolder {

// Example: a file first seen at tick 1000 gets sinceMs 1000 and is not returned then; with the
// same stamp at tick 3000, 3000 - 1000 >= 2000, so it is returned. A changed stamp resets sinceMs,
// and a file missing from one poll leaves seen_, so it starts over when it comes back.
std::vector<Found> SteadyFiles::steady(const std::vector<Found>& found, uint64_t tickMs) {
    std::map<std::string, Seen> now;
    std::vector<Found> steadyOnes;
    for (const Found& file : found) {
        const auto before = seen_.find(file.path);
        const bool unchanged = before != seen_.end() && before->second.stamp == file.stamp;
        const Seen seen{file.stamp, unchanged ? before->second.sinceMs : tickMs};
        now.emplace(file.path, seen);
        if (unchanged && tickMs - seen.sinceMs >= uint64_t(kQuietTime.count())) steadyOnes.push_back(file);
    }
    seen_ = std::move(now);
    return steadyOnes;
}

}  // namespace BatchFolder
