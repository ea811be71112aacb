// Which of the files a poll found have stopped changing: a file still being written waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "batchrunner/BatchFolder.h"

namespace BatchFolder {

// A writer that pauses between lines leaves the file unchanged over two polls 200 ms apart; it
// must also have stayed so this long before it may start.
inline constexpr std::chrono::milliseconds kQuietTime{2000};

class SteadyFiles {
public:
    // The files whose size and modification time are the same as at the previous poll, and have
    // been for kQuietTime on the tick; remembers this poll's for the next.
    std::vector<Found> steady(const std::vector<Found>& found, uint64_t tickMs);

private:
    struct Seen {
        Stamp stamp;
        uint64_t sinceMs = 0;  // the tick when this stamp was first seen
    };
    std::map<std::string, Seen> seen_;  // the previous poll's files
};

}  // namespace BatchFolder
