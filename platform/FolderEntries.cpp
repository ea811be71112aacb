// Listing with fdopendir, checks with fstatat(AT_SYMLINK_NOFOLLOW), removal with unlinkat.
#include "platform/FolderEntries.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::folderentries {

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

Folder::Folder(const std::filesystem::path& folder)
    : path_(folder), fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> names;
    if (!fd_) return names;
    // The listing takes a descriptor of its own: the folder's stays for the checks.
    UniqueFd own(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(own ? ::fdopendir(own.get()) : nullptr, ::closedir);
    if (!listing) return names;
    (void)own.release();
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

bool Folder::statOf(const std::string& name, struct stat& info) const {
    if (!fd_) {
        errno = EBADF;
        return false;
    }
    return ::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int Folder::removeChecked(const std::string& name, const struct stat& checked) const {
    struct stat now {};
    if (!statOf(name, now)) return errno;
    if (now.st_dev != checked.st_dev || now.st_ino != checked.st_ino ||
        (now.st_mode & S_IFMT) != (checked.st_mode & S_IFMT))
        return ESTALE;
    if (S_ISDIR(now.st_mode)) return EISDIR;
    // Whatever took the name since is still only an entry of this folder: nothing outside it goes.
    return ::unlinkat(fd_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace platform::folderentries
