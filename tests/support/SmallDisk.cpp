// A tmpfs mounted over the folder, and a filler file that takes its room.
#include "tests/support/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace support {
namespace fs = std::filesystem;

SmallDisk::SmallDisk(fs::path folder, size_t bytes) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0)
        mounted_ = true;
    else
        refusal_ = std::string("cannot mount a tmpfs on " + folder_.string() + ": ") + std::strerror(errno) +
                   " (a full disk needs root)";
}

SmallDisk::~SmallDisk() {
    // Lazily: the program may still hold its file open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
    const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {}
    ::close(fd);
}

void SmallDisk::leaveRoom(size_t bytes) {
    std::error_code ec;
    const fs::path filler = folder_ / "filler";
    const uintmax_t size = fs::file_size(filler, ec);
    if (!ec) fs::resize_file(filler, size > bytes ? size - bytes : 0, ec);
}

void SmallDisk::empty() {
    std::error_code ec;
    fs::remove(folder_ / "filler", ec);
}

}  // namespace support
