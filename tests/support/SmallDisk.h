// A small file system of its own under a folder, that tests fill up to meet a full disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tests/support/Mounts.h"

namespace support {

// A small tmpfs mounted over a folder (as root) for the object's life, and a filler file that
// takes its room. Without the right to mount, mounted() is false and refusal() says why.
class SmallDisk {
public:
    SmallDisk(std::filesystem::path folder, size_t bytes);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mount_.mounted(); }
    const std::string& refusal() const { return mount_.failure(); }
    // The filler takes every free block; then gives back that many bytes, or all of them.
    void fill();
    void leaveRoom(size_t bytes);
    void empty();

private:
    std::filesystem::path folder_;
    Mount mount_;
};

}  // namespace support
