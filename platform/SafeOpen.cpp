// O_NOFOLLOW opens that refuse anything but a regular file (of our own, where asked); what holds
// the name of our own file renamed aside; O_EXCL temporaries with random names.
#include "platform/SafeOpen.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::safeopen {
namespace fs = std::filesystem;
namespace {

bool randomHex(char (&hex)[17]) {
    uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) return false;
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
    return true;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry renamed to a free name of the same folder; false (errno set) when it could not be.
bool moveAside(int folder, const std::string& name, std::string& aside) {
    char hex[17];
    if (!randomHex(hex)) return false;
    aside = name + ".aside-" + hex;
    if (::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system that cannot refuse to replace: the random name is free all the same.
    if (errno == EINVAL && ::renameat(folder, name.c_str(), folder, aside.c_str()) == 0) return true;
    aside.clear();
    return false;
}

}  // namespace

std::string notOwnText(const struct stat& entry) {
    if (S_ISLNK(entry.st_mode)) return "a symbolic link";
    if (S_ISDIR(entry.st_mode)) return "a folder";
    if (S_ISFIFO(entry.st_mode)) return "a named pipe";
    if (S_ISSOCK(entry.st_mode)) return "a socket";
    if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode)) return "a device";
    if (!S_ISREG(entry.st_mode)) return "no regular file";
    if (entry.st_uid != ::geteuid()) return "a file of user " + std::to_string(entry.st_uid);
    if (entry.st_nlink != 1) return "a file with " + std::to_string(entry.st_nlink) + " hard links";
    return {};
}

OwnFile ownForAppending(const fs::path& file, mode_t mode) {
    OwnFile result;
    const fs::path parent = file.parent_path();
    const UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return result;
    const std::string name = file.filename().string();
    // Another account may change the entry between each look: a few rounds, then a refusal.
    for (int round = 0; round < 4; ++round) {
        struct stat there {};
        if (::fstatat(folder.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return result;
            result.fd.reset(::openat(folder.get(), name.c_str(),
                                     O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (result.fd || errno != EEXIST) return result;
            continue;
        }
        if (const std::string found = notOwnText(there); !found.empty()) {
            result.found = found;
            if (!moveAside(folder.get(), name, result.aside) && errno != ENOENT) return result;
            continue;
        }
        UniqueFd fd(
            ::openat(folder.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd && errno != ENOENT && errno != ELOOP && errno != ENXIO && errno != EISDIR) return result;
        struct stat opened {};
        if (fd && ::fstat(fd.get(), &opened) == 0 && sameEntry(opened, there) && notOwnText(opened).empty()) {
            result.fd = std::move(fd);
            return result;
        }
    }
    errno = EAGAIN;
    return result;
}

UniqueFd ownForReading(const fs::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0) return {};
    if (notOwnText(opened).empty()) return fd;
    errno = S_ISDIR(opened.st_mode) ? EISDIR : S_ISREG(opened.st_mode) ? EPERM : ENXIO;
    return {};
}

UniqueFd forWriting(const fs::path& file, int flags, mode_t mode) {
    // Not blocking: a pipe put in the file's place must not hold the open.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, mode));
    if (!fd) return fd;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return {};
    if (!S_ISREG(opened.st_mode)) {
        errno = S_ISDIR(opened.st_mode) ? EISDIR : ENXIO;
        return {};
    }
    return fd;
}

Temporary temporaryBeside(const fs::path& target) {
    // A name already there (planted, or a rare draw twice) is never opened: another is drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        char hex[17];
        if (!randomHex(hex)) return {};
        Temporary temporary;
        temporary.path = target.parent_path() / ("." + target.filename().string() + "." +
                                                 std::to_string(::getpid()) + "." + hex + ".tmp");
        temporary.fd.reset(
            ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (temporary.fd || errno != EEXIST) return temporary;
    }
    return {};
}

}  // namespace platform::safeopen
