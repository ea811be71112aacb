// The two hidden log lists, process-wide, and the count of what their bounds let go.
#include "foundation/LogBuffers.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

namespace logbuffers {

// Every line is counted, but only stamped lines move the range: from keeps the first stamp seen
// and to takes the latest.
void LineLoss::note(const std::string& line) {
    ++lines;
    const std::string stamp = stampOf(line);
    if (stamp.empty()) return;
    if (from.empty()) from = stamp;
    to = stamp;
}

// Counts add up. The earlier from is kept unless it is empty, and to moves to the later loss's
// last stamp when it has one.
void LineLoss::add(const LineLoss& later) {
    lines += later.lines;
    if (from.empty()) from = later.from;
    if (!later.to.empty()) to = later.to;
}

// Only the shape is checked, digits and colons in place, not the ranges: "12:03:45:678 x" gives
// "12:03:45:678", while "12:03:45.678" gives empty.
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
    // For example, "Warning: Log: Buffer full: 3 lines lost, from 10:00:00:000 to 10:00:01:500".
    std::string text = "Warning: Log: " + (reason.empty() ? std::string("Buffer full") : reason) + ": " +
                       std::to_string(loss.lines) + " lines lost";
    if (!loss.from.empty()) text += ", from " + loss.from + " to " + loss.to;
    return text;
}

Day dayOf(const platform::LocalClockTime& time) {
    // Local time is floored to whole days, so every moment of one local day gives the same count.
    return std::chrono::floor<std::chrono::days>(time).time_since_epoch().count();
}

void LogList::add(std::string line, Day day) {
    // A new day entry starts only when the day differs from the newest entry's. Its first number
    // is the number this line is about to get.
    if (days_.empty() || days_.back().second != day) days_.emplace_back(appended_, day);
    bytes_ += line.size();
    lines_.push_back(std::move(line));
    ++appended_;
    keepBounds();
}

void LogList::add(std::string line) { add(std::move(line), dayOf(platform::clock::now())); }

// appended_, droppedThrough_ and lost_ survive, so line numbers keep growing after a clear.
void LogList::clear() {
    lines_.clear();
    days_.clear();
    bytes_ = 0;
}

// An empty list reports today.
Day LogList::frontDay() const { return days_.empty() ? dayOf(platform::clock::now()) : days_.front().second; }

std::size_t LogList::frontDayLines() const {
    // Lines run up to the next day's first number; with one day, that is all of them.
    return days_.size() > 1 ? std::size_t(days_[1].first - frontNumber()) : lines_.size();
}

void LogList::popFront() {
    lines_.pop_front();
    if (lines_.empty())
        days_.clear();
    else if (days_.size() > 1 && days_[1].first <= frontNumber())
        days_.pop_front();
}

void LogList::keepBounds() {
    // At least one line stays, even when that line alone exceeds kMaxBytes.
    while (lines_.size() > 1 && (lines_.size() > kMaxLines || bytes_ > kMaxBytes)) {
        lost_.note(lines_.front());
        droppedThrough_ = frontNumber() + 1;
        bytes_ -= lines_.front().size();
        popFront();
    }
}

// Taken lines are neither counted as lost nor moved into droppedThrough_.
std::deque<std::string> LogList::takeFront(std::size_t count) {
    count = std::min(count, lines_.size());
    std::deque<std::string> taken;
    for (std::size_t i = 0; i < count; ++i) {
        bytes_ -= lines_.front().size();
        taken.push_back(std::move(lines_.front()));
        popFront();
    }
    return taken;
}

void LogList::putBack(std::deque<std::string> older, Day day) {
    if (older.empty()) return;
    for (const std::string& line : older) bytes_ += line.size();
    // The lines given back take the numbers just before the front, so they must be the last ones
    // taken: with the front at 100, three lines become 97 to 99.
    const uint64_t first = frontNumber() - older.size();
    if (!days_.empty() && days_.front().second == day)
        days_.front().first = first;
    else
        days_.emplace_front(first, day);
    older.insert(older.end(), std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
    lines_ = std::move(older);
    // If the bounds are now exceeded, the lines just given back are the oldest, so they go first
    // and are counted as lost.
    keepBounds();
}

void LogList::holdWaitingLines() { heldThrough_ = appended_; }

void LogList::dateUnheldLines(Day today) {
    // Lines numbered below this were held by a refusal or are already gone.
    const uint64_t unheld = std::max(heldThrough_, frontNumber());
    std::deque<std::pair<uint64_t, Day>> dated;
    const auto begin = [&](uint64_t first, Day day) {
        if (dated.empty() || dated.back().second != day) dated.emplace_back(first, day);
    };
    for (std::size_t i = 0; i < days_.size(); ++i) {
        const auto [first, day] = days_[i];
        const uint64_t next = i + 1 < days_.size() ? days_[i + 1].first : appended_;
        // Days from today on, and days wholly held, keep their dates.
        if (day >= today || next <= unheld) {
            begin(first, day);
            continue;
        }
        // A straddling day keeps its held part and moves the rest to today. With days
        // (0,D1),(5,D2), held through 3, 10 appended and today D3, the result is (0,D1),(3,D3),
        // because begin merges neighbours that share a day.
        if (first < unheld) begin(first, day);
        begin(std::max(first, unheld), today);
    }
    days_ = std::move(dated);
}

void LogList::takeOver(LogList& other) {
    // The other list's losses are placed before this list's own.
    addLost(other.takeLost());
    while (!other.empty()) {
        const Day day = other.frontDay();
        // Lines move one day at a time so that each keeps its day. They get new numbers here, and
        // the bounds may let some go.
        for (std::string& line : other.takeFront(other.frontDayLines())) add(std::move(line), day);
    }
    other.clear();
}

// Hands over the loss and starts counting afresh.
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
