// A tmpfs mounted over the folder, and a filler file that takes its room.
#include "tests/support/SmallDisk.h"

#include <system_error>

namespace support {
namespace fs = std::filesystem;
namespace {

Mount smallDiskOn(const fs::path& folder, size_t bytes) {
    fs::create_directories(folder);
    return Mount::tmpfs(folder, (bytes + 1023) / 1024);
}

}  // namespace

SmallDisk::SmallDisk(fs::path folder, size_t bytes)
    : folder_(std::move(folder)), mount_(smallDiskOn(folder_, bytes)) {}

void SmallDisk::fill() { fillDisk(folder_); }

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
