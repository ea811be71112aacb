// A flood of long texts on one receive port of the real program while another station asks the
// time, and the program's memory and log measured: shared by the end-to-end test and the flood
// benchmark (bench/udp).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support/ProcessMemory.h"

namespace e2e {

struct FloodOptions {
    int perSecond = 3000;
    std::chrono::milliseconds length{10000};
    int station = 1;           // named in each text's "<NoStation:" tag
    size_t textLength = 1000;  // each text, its tags included
    std::chrono::milliseconds queryEvery{100};
    std::chrono::milliseconds replyLimit{2000};  // a reply later than this counts as missing
};

struct FloodRun {
    int sent = 0;
    int queries = 0;
    int answered = 0;
    std::vector<double> latencyMs;  // of the answered queries
    double longestMs() const;
    double percentileMs(double q) const;
};

// Sends the flood to floodPort at its pace for its length, and a time query to queryPort at its
// own pace, the replies awaited without holding the flood back.
FloodRun runFlood(uint16_t floodPort, uint16_t queryPort, const FloodOptions& options);

// The bytes of the log files (".Log") of a folder.
uintmax_t logBytes(const std::filesystem::path& folder);
// The free bytes of the file system holding the folder, as an unprivileged writer sees them.
uintmax_t freeBytes(const std::filesystem::path& folder);
// The free space the log keeps on the folder's file system.
uintmax_t logReserveOf(const std::filesystem::path& folder);

}  // namespace e2e
