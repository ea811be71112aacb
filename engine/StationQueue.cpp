// The station queues' bounds: a flooding station loses its own oldest texts first.
#include "engine/StationQueue.h"

#include <algorithm>
#include <numeric>

namespace engine {

// grown must index a queue in the span. Only that queue is cut to the text count limit, dropping
// its oldest texts, so other stations keep theirs.
void holdToBounds(std::span<StationQueue> queues, size_t grown) {
    StationQueue& queue = queues[grown];
    while (queue.ListCount() > kMaxQueuedTexts) queue.dropOldest();
    size_t total = std::accumulate(queues.begin(), queues.end(), size_t(0),
                                   [](size_t sum, const StationQueue& q) { return sum + q.bytes(); });
    // While all queues together exceed the byte limit, the currently largest one loses its oldest
    // text; with equal sizes the first in the span is chosen. The total is lowered by the bytes
    // actually freed.
    while (total > kMaxQueuedBytes) {
        StationQueue& fullest = *std::max_element(
            queues.begin(), queues.end(),
            [](const StationQueue& a, const StationQueue& b) { return a.bytes() < b.bytes(); });
        const size_t before = fullest.bytes();
        fullest.dropOldest();
        total -= before - fullest.bytes();
    }
}

}  // namespace engine
