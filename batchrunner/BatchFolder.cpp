// Folder listing for the poll: looked up afresh each time, so a folder that appears is picked up.
// Files are looked at and opened through the folder's descriptor, never through a link.
#include "batchrunner/BatchFolder.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp1252.h"
#include "platform/Status.h"
#include "platform/UniqueFd.h"
#include "platform/WinPath.h"

namespace BatchFolder {
namespace fs = std::filesystem;
namespace proc = platform::process;
using platform::UniqueFd;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool matches(const std::string& fileName) {
    const std::string name = lower(fileName);
    return name.starts_with("al3_relaytone") && name.ends_with(".bat");
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The queue and the boxes hold the name in a Windows path: a backslash in it would read as a
// folder separator, a control character would start a line of its own, and bytes that are no
// UTF-8 would not come back from the list as they went in.
bool showable(const std::string& name) {
    return platform::cp1252::isUtf8(name) &&
           std::none_of(name.begin(), name.end(), [](unsigned char c) { return c == '\\' || isControl(c); });
}

// The name as one line may carry it, each control character as its code.
std::string printable(const std::string& name) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : platform::cp1252::isUtf8(name) ? name : platform::cp1252::toUtf8(name))
        text += isControl(c) ? std::string{'\\', 'x', kHex[c >> 4], kHex[c & 15]} : std::string(1, char(c));
    return text;
}

bool trusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string folderRefusal(const struct stat& folder) {
    if (!trusted(folder.st_uid)) return "owned by user " + std::to_string(folder.st_uid);
    if ((folder.st_mode & 022) != 0) return "writable by group or others";
    return {};
}

std::string fileRefusal(const struct stat& file) {
    if (S_ISLNK(file.st_mode)) return "a symbolic link";
    if (!S_ISREG(file.st_mode)) return "not a normal file";
    if (!trusted(file.st_uid)) return "owned by user " + std::to_string(file.st_uid);
    if (file.st_size > proc::kBatchFileLimit)
        return "larger than " + std::to_string(proc::kBatchFileLimit) + " bytes";
    return {};
}

struct Folder {
    fs::path host;
    UniqueFd fd;          // empty when the folder is missing
    std::string refusal;  // why nothing in it may start
};

Folder openFolder() {
    Folder folder{platform::winpath::toHost(kFolder), {}, {}};
    if (folder.host.empty()) return folder;
    folder.fd.reset(::open(folder.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (folder.fd && ::fstat(folder.fd.get(), &info) != 0) folder.fd.reset();
    if (folder.fd) folder.refusal = folderRefusal(info);
    return folder;
}

std::vector<std::string> namesIn(const Folder& folder) {
    std::vector<std::string> names;
    UniqueFd own(::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0));  // the listing closes its own
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(own ? ::fdopendir(own.get()) : nullptr, ::closedir);
    if (!listing) return names;
    (void)own.release();
    while (const dirent* entry = ::readdir(listing.get())) names.emplace_back(entry->d_name);
    return names;
}

proc::Started refused(proc::StartError error, std::string reason) {
    proc::Started started;
    started.error = error;
    started.reason = std::move(reason);
    return started;
}

}  // namespace

Listing MatchingFiles() {
    Listing listing;
    const Folder folder = openFolder();
    if (!folder.fd) return listing;
    if (!folder.refusal.empty()) {
        listing.refusals.push_back("Warning: Batch folder refused: " + folder.host.string() + ": " +
                                   folder.refusal);
        return listing;
    }
    std::vector<std::string> names;
    for (const std::string& name : namesIn(folder)) {
        struct stat info {};
        if (!matches(name) || ::fstatat(folder.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) continue;
        const std::string refusal =
            showable(name) ? fileRefusal(info) : "a name the runner cannot show as it is";
        if (refusal.empty())
            names.push_back(name);
        else
            listing.refusals.push_back(
                "Warning: Batch file refused: " + (folder.host / printable(name)).string() + ": " + refusal);
    }
    // The order NTFS lists them in.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    for (const std::string& name : names) listing.paths.push_back(kFolder + name);
    return listing;
}

proc::Started Start(const std::string& path) {
    if (!path.starts_with(kFolder)) return refused(proc::StartError::PathNotFound, "not in the batch folder");
    const std::string name = path.substr(kFolder.size());
    const Folder folder = openFolder();
    if (!folder.fd) return refused(proc::StartError::PathNotFound, "folder not found");
    if (!folder.refusal.empty()) return refused(proc::StartError::AccessDenied, "folder " + folder.refusal);
    const UniqueFd file(
        ::openat(folder.fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file && errno == ENOENT) return refused(proc::StartError::FileNotFound, platform::errnoText(errno));
    if (!file)
        return refused(proc::StartError::AccessDenied,
                       errno == ELOOP ? "a symbolic link" : platform::errnoText(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return refused(proc::StartError::AccessDenied, platform::errnoText(errno));
    if (const std::string refusal = fileRefusal(info); !refusal.empty())
        return refused(proc::StartError::AccessDenied, refusal);
    return proc::startBatch(file);
}

}  // namespace BatchFolder
