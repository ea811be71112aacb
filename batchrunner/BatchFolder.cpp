// Folder listing for the poll: looked up afresh each time, so a folder that appears is picked up.
// The folder is reached through checked descriptors from the C: root down; files are looked at
// and opened through its descriptor, never through a link.
#include "batchrunner/BatchFolder.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Cp1252.h"
#include "platform/LogText.h"
#include "platform/Status.h"
#include "platform/TrustedFolder.h"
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

// The name as one line may carry it after the folder's Windows path, as the boxes name files: its
// control characters shown, and a backslash in it as "\x5C", so that it never reads as a folder.
std::string printable(const std::string& name) {
    const std::string text = platform::cp1252::isUtf8(name) ? name : platform::cp1252::toUtf8(name);
    std::string shown;
    for (size_t from = 0, to; from <= text.size(); from = to + 1) {
        to = std::min(text.find('\\', from), text.size());
        if (from > 0) shown += "\\x5C";
        shown += platform::logtext::visible(std::string_view(text).substr(from, to - from));
    }
    return shown;
}

std::string fileRefusal(const struct stat& file) {
    if (S_ISLNK(file.st_mode)) return "a symbolic link";
    if (!S_ISREG(file.st_mode)) return "not a normal file";
    if (std::string refusal = platform::trustedfolder::othersCanWrite(file); !refusal.empty()) return refusal;
    if (file.st_size > proc::kBatchFileLimit)
        return "larger than " + std::to_string(proc::kBatchFileLimit) + " bytes";
    return {};
}

Stamp stampOf(const struct stat& file) {
    return {int64_t(file.st_size), int64_t(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec};
}

struct Folder {
    fs::path host;
    platform::trustedfolder::Opened opened;  // no descriptor when missing or refused
};

Folder openFolder() {
    Folder folder{platform::winpath::toHost(kFolder), {}};
    if (!folder.host.empty())
        folder.opened = platform::trustedfolder::open(platform::winpath::driveCRoot(), folder.host);
    return folder;
}

std::vector<std::string> namesIn(const Folder& folder) {
    std::vector<std::string> names;
    UniqueFd own(::fcntl(folder.opened.fd.get(), F_DUPFD_CLOEXEC, 0));  // the listing closes its own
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
    if (!folder.opened.refusal.empty()) {
        listing.refusals.push_back(
            "Warning: Batch folder refused: " + platform::winpath::fromHost(folder.opened.at) + ": " +
            folder.opened.refusal);
        return listing;
    }
    if (!folder.opened.fd) return listing;
    for (const std::string& name : namesIn(folder)) {
        struct stat info {};
        if (!matches(name) ||
            ::fstatat(folder.opened.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) continue;
        const std::string refusal =
            showable(name) ? fileRefusal(info) : "a name the runner cannot show as it is";
        if (refusal.empty())
            listing.files.push_back({kFolder + name, stampOf(info)});
        else
            listing.refusals.push_back("Warning: Batch file refused: " + kFolder + printable(name) + ": " +
                                       refusal);
    }
    // The order NTFS lists them in.
    std::sort(listing.files.begin(), listing.files.end(),
              [](const Found& a, const Found& b) { return lower(a.path) < lower(b.path); });
    return listing;
}

proc::Started Start(const Found& found) {
    if (!found.path.starts_with(kFolder))
        return refused(proc::StartError::PathNotFound, "not in the batch folder");
    const std::string name = found.path.substr(kFolder.size());
    const Folder folder = openFolder();
    if (!folder.opened.refusal.empty())
        return refused(proc::StartError::AccessDenied,
                       "folder " + folder.opened.at.string() + " " + folder.opened.refusal);
    if (!folder.opened.fd) return refused(proc::StartError::PathNotFound, "folder not found");
    const UniqueFd file(::openat(folder.opened.fd.get(), name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file && errno == ENOENT) return refused(proc::StartError::FileNotFound, platform::errnoText(errno));
    if (!file)
        return refused(proc::StartError::AccessDenied,
                       errno == ELOOP ? "a symbolic link" : platform::errnoText(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return refused(proc::StartError::AccessDenied, platform::errnoText(errno));
    if (const std::string refusal = fileRefusal(info); !refusal.empty())
        return refused(proc::StartError::AccessDenied, refusal);
    // Rewritten while its box was open: it waits until it is steady again.
    if (stampOf(info) != found.stamp)
        return refused(proc::StartError::AccessDenied, "changed since it was found");
    return proc::startBatch(file);
}

}  // namespace BatchFolder
