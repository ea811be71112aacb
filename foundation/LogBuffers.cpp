// The two hidden log lists, process-wide, and the count of what their bounds let go.
#include "foundation/LogBuffers.h"

#include <iterator>
#include <utility>

namespace logbuffers {

void LineLoss::note(const std::string& line) {
    ++lines;
    const std::string stamp = stampOf(line);
    if (stamp.empty()) return;
    if (from.empty()) from = stamp;
    to = stamp;
}

void LineLoss::add(const LineLoss& later) {
    lines += later.lines;
    if (from.empty()) from = later.from;
    if (!later.to.empty()) to = later.to;
}

std::string stampOf(const std::string& line) {
    static constexpr char kShape[] = "00:00:00:000";
    if (line.size() < 12) return {};
    for (size_t i = 0; i < 12; ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == ':' ? line[i] != ':' : !digit) return {};
    }
    return line.substr(0, 12);
}

std::string lossText(const LineLoss& loss, const std::string& reason) {
    std::string text = "Warning: Log: " + (reason.empty() ? std::string("Buffer full") : reason) + ": " +
                       std::to_string(loss.lines) + " lines lost";
    if (!loss.from.empty()) text += ", from " + loss.from + " to " + loss.to;
    return text;
}

void LogList::add(std::string line) {
    bytes_ += line.size();
    lines_.push_back(std::move(line));
    ++appended_;
    keepBounds();
}

void LogList::keepBounds() {
    while (lines_.size() > 1 && (lines_.size() > kMaxLines || bytes_ > kMaxBytes)) {
        lost_.note(lines_.front());
        droppedThrough_ = frontNumber() + 1;
        bytes_ -= lines_.front().size();
        lines_.pop_front();
    }
}

std::deque<std::string> LogList::takeAll() {
    bytes_ = 0;
    return std::exchange(lines_, {});
}

void LogList::putBack(std::deque<std::string> older) {
    for (const std::string& line : older) bytes_ += line.size();
    older.insert(older.end(), std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
    lines_ = std::move(older);
    keepBounds();
}

LineLoss LogList::takeLost() { return std::exchange(lost_, {}); }

void LogList::addLost(const LineLoss& earlier) {
    LineLoss all = earlier;
    all.add(lost_);
    lost_ = std::move(all);
}

LogList& earlyBuffer() {
    static LogList list;
    return list;
}

LogList& fileBuffer() {
    static LogList list;
    return list;
}

}  // namespace logbuffers
