// mount(2) and umount2(2) for the test mounts; the filler written in blocks until ENOSPC.
#include "tests/support/Mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/Status.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

namespace support {
namespace fs = std::filesystem;

Mount Mount::tmpfs(const fs::path& folder, size_t kib) {
    Mount m;
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
    if (::mount("al3-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        m.failure_ = "no tmpfs on " + folder.string() + ": " + platform::errnoText(errno);
    else
        m.target_ = folder;
    return m;
}

Mount Mount::readOnly(const fs::path& target) {
    Mount m;
    if (::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m.failure_ = "no bind mount of " + target.string() + ": " + platform::errnoText(errno);
        return m;
    }
    m.target_ = target;
    if (::mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        m.failure_ = "no read-only remount of " + target.string() + ": " + platform::errnoText(errno);
        m.release();
    }
    return m;
}

Mount::Mount(Mount&& other) noexcept
    : target_(std::exchange(other.target_, {})), failure_(std::move(other.failure_)) {}

Mount::~Mount() { release(); }

void Mount::release() {
    if (target_.empty()) return;
    ::umount2(target_.c_str(), MNT_DETACH);
    target_.clear();
}

ReadOnly::ReadOnly(const fs::path& target)
    : target_(target), mount_(::geteuid() == 0 ? Mount::readOnly(target) : Mount()) {
    if (::geteuid() == 0) return;
    before_ = fs::status(target).permissions();
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    byPermissions_ = true;
}

ReadOnly::~ReadOnly() { release(); }

bool ReadOnly::ready() const { return byPermissions_ || mount_.mounted(); }

void ReadOnly::release() {
    mount_.release();
    if (std::exchange(byPermissions_, false)) fs::permissions(target_, before_);
}

void fillDisk(const fs::path& folder) {
    const platform::UniqueFd fd(::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const std::string block(4096, 'x');
    while (fd && platform::writeAll(fd.get(), block)) {}
}

}  // namespace support
