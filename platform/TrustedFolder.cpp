// Walks from the root down to the folder, one descriptor at a time, checking every step.
#include "platform/TrustedFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Status.h"

namespace platform::trustedfolder {
namespace fs = std::filesystem;
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string distrust(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? othersCanWrite(info) : "not a folder";
}

Opened refused(fs::path at, std::string refusal) {
    Opened opened;
    opened.at = std::move(at);
    opened.refusal = std::move(refusal);
    return opened;
}

// Why the open of a step failed, or empty when the step is simply not there. A link opened as a
// folder without following it fails as no folder: what is there says which.
std::string openRefusal(int error, int parent, const fs::path& name) {
    if (error == ENOENT) return {};
    struct stat info {};
    if (error == ELOOP || (parent >= 0 && ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(info.st_mode)))
        return "a symbolic link";
    if (error == ENOTDIR) return "not a folder";
    return errnoText(error);
}

}  // namespace

std::string othersCanWrite(const struct stat& info) {
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return "owned by user " + std::to_string(info.st_uid);
    if ((info.st_mode & 022) != 0) return "writable by group or others";
    return {};
}

Opened open(const fs::path& root, const fs::path& folder, Missing missing) {
    const fs::path below = folder.lexically_normal().lexically_relative(root.lexically_normal());
    if (below.empty() || *below.begin() == "..") return refused(folder, "not under " + root.string());
    UniqueFd parent, current(::open(root.c_str(), kFolderFlags));
    fs::path at = root;
    for (auto step = below.begin();; ++step) {
        if (!current) return refused(at, openRefusal(errno, parent.get(), at.filename()));
        struct stat info {};
        if (::fstat(current.get(), &info) != 0) return refused(at, errnoText(errno));
        if (std::string refusal = distrust(info); !refusal.empty()) return refused(at, std::move(refusal));
        if (step == below.end()) break;
        if (*step == ".") continue;
        at /= *step;
        parent = std::move(current);
        if (missing == Missing::Create) ::mkdirat(parent.get(), step->c_str(), 0700);
        current.reset(::openat(parent.get(), step->c_str(), kFolderFlags | O_NOFOLLOW));
    }
    Opened opened;
    opened.fd = std::move(current);
    return opened;
}

}  // namespace platform::trustedfolder
