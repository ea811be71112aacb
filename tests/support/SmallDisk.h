// A small file system of its own under a folder, that tests fill up to meet a full disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace support {

// A small tmpfs mounted over a folder (as root) for the object's life, and a filler file that
// takes its room. Without the right to mount, mounted() is false and refusal() says why.
class SmallDisk {
public:
    SmallDisk(std::filesystem::path folder, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }
    // The filler takes every free block; then gives back that many bytes, or all of them.
    void fill();
    void leaveRoom(size_t bytes);
    void empty();

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string refusal_;
};

}  // namespace support
