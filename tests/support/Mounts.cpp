// mount(2) and umount2(2) for the test mounts; the filler written in blocks until ENOSPC; ext4
// images through mkfs.ext4, losetup, fsfreeze and e2fsck.
#include "tests/support/Mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>

#include <QProcess>
#include <QStringList>

#include "platform/Status.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

namespace support {
namespace fs = std::filesystem;

// The size is in KiB, so 512 gives "size=512k,mode=0777", and the mode lets any account write
// there. On failure target_ stays empty, so the destructor unmounts nothing.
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
    // A read-only bind takes two mounts: a plain bind first, then a remount of that bind with
    // MS_RDONLY. target_ is set between the two so that a failed remount can still undo the bind
    // through release().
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

// The move empties the other's target_, so only one of the two objects unmounts.
Mount::Mount(Mount&& other) noexcept
    : target_(std::exchange(other.target_, {})), failure_(std::move(other.failure_)) {}

Mount::~Mount() { release(); }

void Mount::release() {
    if (target_.empty()) return;
    ::umount2(target_.c_str(), MNT_DETACH);
    target_.clear();
}

// As root this is a read-only bind mount. Otherwise the write bits are removed, and the earlier
// permissions are kept for release().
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
    // exchange makes the permissions come back only once, across release() and the destructor.
    if (std::exchange(byPermissions_, false)) fs::permissions(target_, before_);
}

Ext4Image::Ext4Image(fs::path image, fs::path folder, size_t bytes)
    : image_(std::move(image)), folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    { std::ofstream(image_, std::ios::binary | std::ios::trunc); }
    fs::resize_file(image_, bytes, ec);
    std::string device;
    // Any failed step leaves device_ empty and mounted_ false. losetup --show prints the loop
    // device, and only its first line is kept.
    if (ec || !run("mkfs.ext4", {"-q", "-F", image_.string()}) ||
        !run("losetup", {"--find", "--show", image_.string()}, &device))
        return;
    device_ = device.substr(0, device.find('\n'));
    mounted_ = mount();
}

Ext4Image::~Ext4Image() {
    unmount();
    if (!device_.empty()) run("losetup", {"-d", device_});
    std::error_code ec;
    fs::remove(image_, ec);
}

// Waits up to 60 seconds and succeeds only on a normal exit with code 0. The standard output is
// captured even when the program fails.
bool Ext4Image::run(const std::string& program, const std::vector<std::string>& arguments,
                    std::string* output) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    process.start(QString::fromStdString(program), list);
    const bool ran = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (output) *output = process.readAllStandardOutput().toStdString();
    if (ran && process.exitCode() == 0) return true;
    failure_ = program + " failed: " + process.readAllStandardError().toStdString();
    return false;
}

bool Ext4Image::mount() {
    if (::mount(device_.c_str(), folder_.c_str(), "ext4", 0, "errors=remount-ro") != 0) {
        failure_ = "no ext4 mount of " + device_ + ": " + platform::errnoText(errno);
        return false;
    }
    ::chmod(folder_.c_str(), 0777);
    return true;
}

void Ext4Image::unmount() {
    thaw();
    if (std::exchange(mounted_, false)) ::umount2(folder_.c_str(), MNT_DETACH);
}

// frozen_ follows fsfreeze's result; an unmounted image is never frozen.
bool Ext4Image::freeze() { return mounted_ && (frozen_ = run("fsfreeze", {"-f", folder_.string()})); }

// Nothing frozen counts as thawed, and frozen_ stays true if the unfreeze fails.
bool Ext4Image::thaw() {
    if (!frozen_) return true;
    frozen_ = !run("fsfreeze", {"-u", folder_.string()});
    return !frozen_;
}

// The sysfs entry is named after the loop device, so /dev/loop3 gives
// /sys/fs/ext4/loop3/trigger_fs_error. Writing it records an ext4 error, which errors=remount-ro
// turns into a read-only mount.
bool Ext4Image::triggerError() {
    const std::string name = fs::path(device_).filename().string();
    std::ofstream trigger("/sys/fs/ext4/" + name + "/trigger_fs_error");
    return trigger && (trigger << "1").flush();
}

// The filesystem is unmounted before the check. An exit code of 0 or 1 counts as success, and the
// folder is then mounted again.
bool Ext4Image::repair() {
    unmount();
    // e2fsck answers 1 when it corrected errors.
    QProcess process;
    process.start("e2fsck", {"-f", "-y", QString::fromStdString(device_)});
    if (!process.waitForFinished(60000) || process.exitCode() > 1) {
        failure_ = "e2fsck failed: " + process.readAllStandardOutput().toStdString();
        return false;
    }
    return mounted_ = mount();
}

// Writes 4 KiB blocks until a write fails, for example with ENOSPC. The file is left in place so
// the disk stays full, and a failed open writes nothing.
void fillDisk(const fs::path& folder) {
    const platform::UniqueFd fd(::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const std::string block(4096, 'x');
    while (fd && platform::writeAll(fd.get(), block)) {}
}

}  // namespace support
