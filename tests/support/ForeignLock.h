// Locks held by other processes: flock(1) on a file or folder, as another account where the test
// may; and the program's own folder lock (platform/FolderLock.h) in a process of this account.
#pragma once

#include <filesystem>
#include <string>

#include <QProcess>

#include <sys/types.h>

namespace support {

class ForeignLock {
public:
    // Takes an exclusive flock on the path (flock(1) as user nobody where the test may) and
    // returns once it is held.
    explicit ForeignLock(const std::filesystem::path& path);
    ~ForeignLock();
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool held() const { return held_; }
    // "user 65534" or "this account": who holds it, for the test's messages.
    std::string holder() const;

private:
    QProcess process_;
    bool held_ = false;
};

// A forked process holding platform::FolderLock on the folder until letGo().
class OwnFolderLock {
public:
    explicit OwnFolderLock(const std::filesystem::path& folder);
    ~OwnFolderLock() { letGo(); }
    OwnFolderLock(const OwnFolderLock&) = delete;
    OwnFolderLock& operator=(const OwnFolderLock&) = delete;

    bool held() const { return held_; }
    void letGo();

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

}  // namespace support
