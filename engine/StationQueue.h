// A plain list of text lines with the list-box interface the queues use (not a widget), and the
// bounds that keep a flood of texts from growing the station queues without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <utility>

namespace engine {

class StationQueue {
public:
    void AddItem(const std::string& text) {
        bytes_ += text.size();
        lines_.push_back(text);
    }
    // Ignored outside 0 to ListCount - 1, as the list box ignores it.
    void RemoveItem(int i) {
        if (i < 0 || i >= ListCount()) return;
        bytes_ -= lines_[size_t(i)].size();
        lines_.erase(lines_.begin() + i);
    }
    void Clear() {
        lines_.clear();
        bytes_ = 0;
    }
    int ListCount() const { return int(lines_.size()); }
    // Empty outside 0 to ListCount - 1.
    std::string List(int i) const { return i >= 0 && i < ListCount() ? lines_[size_t(i)] : ""; }

    // The bytes of text held.
    size_t bytes() const { return bytes_; }
    // The oldest line goes, counted until takeDropped.
    void dropOldest() {
        if (lines_.empty()) return;
        RemoveItem(0);
        ++dropped_;
    }
    int64_t dropped() const { return dropped_; }
    int64_t takeDropped() { return std::exchange(dropped_, 0); }

private:
    std::deque<std::string> lines_;
    size_t bytes_ = 0;
    int64_t dropped_ = 0;
};

// A station's queue holds at most this many texts: over a quarter of an hour at the dispatcher's
// pace of ten a second.
constexpr int kMaxQueuedTexts = 10000;
// All the queues together hold at most this much text, whatever the texts' length.
constexpr size_t kMaxQueuedBytes = size_t(8) << 20;

// After queue `grown` took a text: its oldest texts go while it holds more than its count, then
// the oldest of the queue that holds the most text while all of them together hold too much.
void holdToBounds(std::span<StationQueue> queues, size_t grown);

}  // namespace engine
