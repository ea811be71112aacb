// The two hidden log lists: the early buffer (before the settings window) and the file buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "platform/Clock.h"

namespace logbuffers {

// Lines let go: how many, and the stamps ("hh:mm:ss:mmm") of the first and the last of them that
// had one.
struct LineLoss {
    std::size_t lines = 0;
    std::string from, to;

    bool empty() const { return lines == 0; }
    void note(const std::string& line);
    // Lines lost after these.
    void add(const LineLoss& later);
};

// The stamp a log line begins with, or empty.
std::string stampOf(const std::string& line);
// The text of the line that says how many lines were lost, and between which times.
std::string lossText(const LineLoss& loss, const std::string& reason);

// The local day a line was stamped on, counted from the epoch.
using Day = int64_t;
Day dayOf(const platform::LocalClockTime& time);

// A list of log lines that never grows past its bounds: when full, the oldest lines go, and what
// went is kept count of until taken. This is the one place a line is let go. Each line added
// gets the next number, so that a writer can tell which of them it took and whether one it
// waits for was let go, and keeps the day it was stamped on, so that it reaches that day's file.
class LogList {
public:
    static constexpr std::size_t kMaxLines = 50000;
    static constexpr std::size_t kMaxBytes = std::size_t(16) << 20;

    void add(std::string line, Day day);
    // Stamped today.
    void add(std::string line);
    void clear();
    // The number the next line gets, and the first line's.
    uint64_t appended() const { return appended_; }
    uint64_t frontNumber() const { return appended_ - lines_.size(); }
    // Past the number of the newest line the bounds let go.
    uint64_t droppedThrough() const { return droppedThrough_; }
    // The first line's day, and how many lines from the front share it.
    Day frontDay() const;
    std::size_t frontDayLines() const;
    // The first lines, taken away for a writer; the ones it could not write are given back in
    // front of the newer ones with their day (the bounds then let the oldest go).
    std::deque<std::string> takeFront(std::size_t count);
    void putBack(std::deque<std::string> older, Day day);
    // A refused file holds the lines waiting for it: they keep their day. Lines stamped before
    // `today` that no refusal held go to today's file, as a flush after midnight finds them.
    void holdWaitingLines();
    void dateUnheldLines(Day today);
    // Another list's lines and what it let go, appended after these with their days.
    void takeOver(LogList& other);
    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t index) const { return lines_[index]; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

    // What the bounds let go since it was last taken.
    const LineLoss& lost() const { return lost_; }
    LineLoss takeLost();
    // Lines another list let go before the lines it hands to this one.
    void addLost(const LineLoss& earlier);

private:
    void keepBounds();

    // The first line gone from the list and the days (its bytes counted off by the caller).
    void popFront();

    std::deque<std::string> lines_;
    // Where a day begins: the number of its first line, and the day, oldest first.
    std::deque<std::pair<uint64_t, Day>> days_;
    std::size_t bytes_ = 0;
    uint64_t appended_ = 0;
    uint64_t droppedThrough_ = 0;
    uint64_t heldThrough_ = 0;  // past the newest line a refused file held
    LineLoss lost_;
};

// Frm_MainBis.ListeLogTemp: lines written before the settings window is loaded.
LogList& earlyBuffer();
// FrmSetup.ListeLog: lines waiting for the next write to the day's file.
LogList& fileBuffer();

}  // namespace logbuffers
