// Real full and read-only disks for one test: a small tmpfs on a folder, and a read-only view of
// a folder or file that not even root writes through. Mounting needs root (or the capability):
// without it mounted() is false and failure() says why, for the test's skip.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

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

}  // namespace support
