// A lock that serialises this account's read-modify-write cycles of the files in one folder.
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/UniqueFd.h"

namespace platform {

// The lock is a file of our own in the private runtime folder, named after the folder it
// guards, never the folder itself: any account that can read a folder can lock it, and a write
// waiting on that would hold the program (its stop included) as long as the other account
// liked. Only our own processes can hold it; still the wait is bounded. Without a private
// runtime folder there is nothing to lock and the write goes ahead unserialised.
class FolderLock {
public:
    static constexpr std::chrono::milliseconds kLongestWait{2000};

    explicit FolderLock(const std::filesystem::path& folder,
                        std::chrono::milliseconds longestWait = kLongestWait);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Another process of ours held it for the whole wait: the write must not go ahead.
    bool timedOut() const { return timedOut_; }

private:
    UniqueFd fd_;  // the lock goes with the descriptor
    bool timedOut_ = false;
};

}  // namespace platform
