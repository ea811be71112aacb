// Real full, read-only and ext4 disks for one test: a small tmpfs on a folder, a read-only view of
// a folder or file that not even root writes through. Mounting needs root (or the capability):
// without it mounted() is false and failure() says why, for the test's skip.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

class Mount {
public:
    Mount() = default;  // nothing mounted
    // A tmpfs of kib KiB on the existing folder (what the folder held is hidden meanwhile).
    static Mount tmpfs(const std::filesystem::path& folder, size_t kib);
    // The folder or file itself, read-only at its own place.
    static Mount readOnly(const std::filesystem::path& target);

    Mount(Mount&& other) noexcept;
    Mount& operator=(Mount&&) = delete;
    ~Mount();  // unmounted at once, even while a file in it is still open

    bool mounted() const { return !target_.empty(); }
    const std::string& failure() const { return failure_; }
    // Unmounts before the end of the object.
    void release();

private:
    std::filesystem::path target_;
    std::string failure_;
};

// A folder or file that takes no writes from this test's user: a read-only mount for root (who
// writes through any permission), the write permissions taken away for another user; back as
// it was at release() or the end of the object.
class ReadOnly {
public:
    explicit ReadOnly(const std::filesystem::path& target);
    ~ReadOnly();
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    bool ready() const;
    const std::string& failure() const { return mount_.failure(); }
    void release();

private:
    std::filesystem::path target_;
    Mount mount_;
    std::filesystem::perms before_ = std::filesystem::perms::none;
    bool byPermissions_ = false;
};

// Writes a file into the folder until its disk has no byte left.
void fillDisk(const std::filesystem::path& folder);

// An ext4 file system made in an image file and mounted on a folder through a loop device (as
// root), for the faults only a real disk has: a frozen file system (fsfreeze), an error that
// remounts it read-only, and the repair after. The file system is thawed, unmounted and its loop
// device detached at the end of the object, however the test ends.
class Ext4Image {
public:
    Ext4Image(std::filesystem::path image, std::filesystem::path folder, size_t bytes);
    ~Ext4Image();
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& failure() const { return failure_; }

    // fsfreeze -f and -u: writes to it wait while it is frozen.
    bool freeze();
    bool thaw();
    // An error as the file system itself would find one (its sysfs trigger): with
    // errors=remount-ro it takes no more writes.
    bool triggerError();
    // Unmounted, repaired by e2fsck and mounted again (errors=remount-ro).
    bool repair();

private:
    bool run(const std::string& program, const std::vector<std::string>& arguments,
             std::string* output = nullptr);
    bool mount();
    void unmount();

    std::filesystem::path image_, folder_;
    std::string device_;  // /dev/loopN
    std::string failure_;
    bool mounted_ = false;
    bool frozen_ = false;
};

}  // namespace support
