// File services: existence, size, copy, delete, free space, size texts and attribute bits.
#include "foundation/FilesAndFolders.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/NeighbourServices.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/LogText.h"
#include "platform/UniqueFd.h"
#include "platform/WinPath.h"

namespace Lib_Systeme {
namespace fs = std::filesystem;
namespace {

std::string trimmed(const std::string& text) { return VBA::Trim(text); }

// `display` is passed straight through as TraceLog's fifth argument.
void log(const std::string& text, bool display = false) { Lib_Public::TraceLog(-1, -1, -1, text, display); }

// Test seam: an errno the next copy or delete returns without touching the disk. Each use resets
// it to zero, so it acts once.
int& injectedFailure() {
    static int error = 0;
    return error;
}

// A pipe, socket or device in a file's place is never opened: opening one can wait for ever.
const char* specialKind(const fs::file_status& status) {
    // Gives the kind's name for the log, or null for ordinary entries.
    switch (status.type()) {
        case fs::file_type::fifo:
            return "pipe";
        case fs::file_type::socket:
            return "socket";
        case fs::file_type::block:
        case fs::file_type::character:
            return "device";
        default:
            return nullptr;
    }
}

// An empty path or a failed query yields a status that does not exist, never an exception.
fs::file_status statusOf(const fs::path& host) {
    std::error_code ec;
    return host.empty() ? fs::file_status{} : fs::status(host, ec);
}

// Test seam: run once at the start of the next copy, before the failure seam is checked.
std::function<void()>& injectedHold() {
    static std::function<void()> hold;
    return hold;
}

// Test seam: the clock is moved on by this much during the next size query, so the slow-query log
// line fires.
std::chrono::milliseconds& injectedSlowness() {
    static std::chrono::milliseconds slowness{0};
    return slowness;
}

bool isRegularFile(const fs::path& host) {
    std::error_code ec;
    return !host.empty() && fs::is_regular_file(host, ec);
}

// The shell's copy: into a temporary file beside the target, on disk before it is renamed into
// place, so that a copy kept for safety outlives a power cut that follows it.
// `copied`, when given, asks for the copy of a file of our own, read back from it (the log mail's).
int32_t copyFile(const fs::path& source, fs::path target, platform::UniqueFd* copied = nullptr) {
    // Both seams are taken with std::exchange, so each fires on one call only.
    if (const auto hold = std::exchange(injectedHold(), {})) hold();
    if (const int error = std::exchange(injectedFailure(), 0)) return ShellResultOfErrno(error);
    std::error_code ec;
    // A link in the target's place, to a file or a folder, may have been planted there.
    if (fs::is_symlink(fs::symlink_status(target, ec))) return ShellLinkRefused;
    // A folder as target receives the source's name: "a.txt" to "D:\dir" goes to "D:\dir\a.txt".
    if (fs::is_directory(target, ec)) target /= source.filename();
    // Copying a file onto itself is stopped before the copy could truncate it.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return ShellSameFile;
    const fs::path folder = target.parent_path();
    if (!fs::is_directory(folder, ec)) {
        // Missing parent folders are created. ENOENT here is turned into ENOTDIR, so it reports as
        // folder not found.
        fs::create_directories(folder, ec);
        if (ec) return ShellResultOfErrno(ec.value() == ENOENT ? ENOTDIR : ec.value());
    }
    // The mode the log file is made with: the copy is the program's own file, whatever the source's.
    const int error = copied ? platform::atomicfile::copyOwn(source, target, 0644, *copied)
                             : platform::atomicfile::copy(source, target);
    if (error == 0) return ShellOk;
    // ENOENT with the source gone means the source vanished during the copy. Any other errno goes
    // through the general mapping.
    return error == ENOENT && !fs::exists(source, ec) ? ShellSourceMissing : ShellResultOfErrno(error);
}

// `incident` is true for the first group of codes (folder, in use, source missing, cancelled,
// memory, link) and false for the rest, which the log then shows without it.
std::string copyFailureText(int32_t code, bool& incident) {
    incident = true;
    switch (code) {
        case ShellFolderNotFound:
            return " |Folder not found. Source: ";
        case ShellFileInUse:
            return " |File in use. Source: ";
        case ShellSourceMissing:
            return " |Source file missing. Source: ";
        case ShellCancelled:
            return " |Cancelled. Source: ";
        case ShellOutOfMemory:
            return " |Out of memory. Source: ";
        case ShellLinkRefused:
            return " |Symbolic link in the target's place: refused. Source: ";
        default:
            break;
    }
    incident = false;
    switch (code) {
        case ShellTooManyNames:
            return " |Too many names. Source: ";
        case ShellSameFile:
            return " |Fichiers source et cible identiques. Source: ";
        default:
            return " |Source: ";
    }
}

// One log line's lead-in and middle text for a failed delete, and whether it counts as an
// incident.
struct DeleteText {
    const char* prefix;
    const char* text;
    bool incident;
};

DeleteText deleteFailureText(int32_t code) {
    switch (code) {
        case ShellFileNotFound:
            return {"File_Delete: Warning: ", " |File not found: ", false};
        case ShellFileInUse:
            return {"File_Delete: Warning: ", " |File in use: ", false};
        case ShellSourceMissing:
            return {"File_Delete: Err: ", " |Source file missing: ", false};
        case ShellCancelled:
            return {"File_Delete: Warning: ", " |Cancelled: File: ", false};
        case ShellOutOfMemory:
            return {"File_Delete: Err: ", " |Out of memory. File: ", true};
        default:
            return {"File_Delete: Err: ", " |", true};
    }
}

// symlink_status looks at a link itself, so a link is removed rather than the file it points to.
int32_t deleteFile(const std::string& name) {
    if (const int error = std::exchange(injectedFailure(), 0)) return ShellResultOfErrno(error);
    const fs::path host = platform::winpath::toHost(name);
    std::error_code ec;
    const auto status = host.empty() ? fs::file_status{} : fs::symlink_status(host, ec);
    if (!fs::exists(status)) return ShellFileNotFound;
    // A folder name must never take a tree with it.
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) return ShellNotAFile;
    // unlink's errno goes through the shared mapping.
    if (::unlink(host.c_str()) != 0) return ShellResultOfErrno(errno);
    return ShellOk;
}

}  // namespace

// Maps errno to the shell-style result codes used here. Any errno not listed becomes
// ShellGeneralFailure.
int32_t ShellResultOfErrno(int error) {
    switch (error) {
        case 0:
            return ShellOk;
        case ENOENT:
            return ShellFileNotFound;
        case ENOTDIR:
            return ShellFolderNotFound;
        case EACCES:
        case EPERM:
            return ShellAccessDenied;
        case ENOMEM:
            return ShellOutOfMemory;
        case EROFS:
            return ShellWriteProtected;
        case EBUSY:
        case ETXTBSY:
            return ShellFileInUse;
        case ENOSPC:
        case EDQUOT:
            return ShellDiskFull;
        case ENAMETOOLONG:
            return ShellNameTooLong;
        case EISDIR:
            return ShellNotAFile;
        case ELOOP:
            return ShellLinkRefused;
        default:
            return ShellGeneralFailure;
    }
}

// Tries two names: first with every blank before a dot removed, then the trimmed name as given.
// "report .txt" tries "report.txt", then "report .txt". A name without " ." is tried once.
bool File_Exist(const std::string& fileName, const std::string& caller, bool mustNotBeEmpty) {
    const std::string trimmedName = trimmed(fileName);
    if (trimmedName.empty()) return false;
    // A blank before an extension dot is tried without it first.
    std::string name = trimmedName;
    if (name.find(' ') != std::string::npos) {
        // Removes one blank per pass and searches again from the start, so "a  .txt" becomes "a
        // .txt", then "a.txt".
        for (auto at = name.find(" ."); at != std::string::npos; at = name.find(" .")) name.erase(at, 1);
    }
    for (;;) {
        const fs::file_status status = statusOf(platform::winpath::toHost(name));
        bool found = fs::exists(status);
        // Pipes, sockets and devices are logged and count as absent.
        if (const char* kind = specialKind(status)) {
            log("Warning: File_Exist: Not a file (" + std::string(kind) +
                "): " + platform::logtext::visible(name) + " |Sub: " + (caller.empty() ? "" : caller + ">") +
                "Lib_Systeme:File_Exist");
            found = false;
        } else if (found && mustNotBeEmpty && TailleDuFichier(name) == 0) {
            found = false;
        }
        if (found || name == trimmedName) return found;
        name = trimmedName;
    }
}

// Returns -1 for a special entry, an unopenable path or a non-regular file. Any query over 1000 ms
// is logged with its duration.
int64_t TailleDuFichier(const std::string& fileName) {
    const uint64_t start = platform::clock::tick64();
    int64_t size = -1;
    const fs::path host = platform::winpath::toHost(fileName);
    if (const char* kind = specialKind(statusOf(host))) {
        log("Warning: TailleDuFichier: Not a file (" + std::string(kind) +
            "), not opened: " + platform::logtext::visible(fileName));
    } else if (!host.empty()) {
        // Not blocking either: a pipe put in the file's place meanwhile must not hold the open.
        const platform::UniqueFd fd(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (const auto slowness = std::exchange(injectedSlowness(), {}); slowness.count() > 0)
            platform::clock::advance(slowness);
        struct stat info {};
        // The type is checked on the opened descriptor, so it is the entry actually opened that
        // must be a regular file.
        if (fd && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) size = info.st_size;
    }
    const uint64_t elapsed = platform::clock::tick64() - start;
    if (elapsed > 1000)
        log("Function Lib_Systeme:TailleDuFichier Duration: " + std::to_string(elapsed) +
            " ms (File: " + platform::logtext::visible(fileName) + ")");
    return size;
}

namespace {

// copyFile on a worker; the event loop runs in short passes until it is done. Once the
// application has ended its loops (they return at once) the rest is a plain wait.
int32_t copyFileWhileEventsRun(const fs::path& source, const fs::path& target, platform::UniqueFd* ownCopy) {
    // The task is always waited for below: `ownCopy` outlives it.
    std::packaged_task<int32_t()> task(
        [source, target, ownCopy] { return copyFile(source, target, ownCopy); });
    std::future<int32_t> copied = task.get_future();
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error&) {
        // When no thread can be started, the copy runs here synchronously.
        return copyFile(source, target, ownCopy);
    }
    constexpr std::chrono::milliseconds kPass{10};
    // Runs the event loop in 10 ms passes. A pass that returns in under 5 ms means the loops are
    // ending, so the rest is a plain wait in get().
    while (copied.wait_for(std::chrono::milliseconds{0}) != std::future_status::ready) {
        if (!QCoreApplication::instance()) break;
        QElapsedTimer pass;
        pass.start();
        QEventLoop loop;
        QTimer::singleShot(kPass, &loop, &QEventLoop::quit);
        loop.exec();
        if (pass.elapsed() < kPass.count() / 2) break;
    }
    return copied.get();
}

// An empty name or an empty or missing source fails before any copy. A missing ".gpx" source fails
// without a log line.
bool copyReported(const std::string& source, const std::string& target, bool eventsRun,
                  platform::UniqueFd* copied = nullptr) {
    if (trimmed(source).empty()) {
        log("Warning: File_Copy: File name null");
        return false;
    }
    if (!File_Exist(source, "Lib_Systeme:File_Copy", true)) {
        if (VBA::InStr(1, source, ".gpx", true) == 0)
            log("Warning: File_Copy: File not found: " + platform::logtext::visible(source));
        return false;
    }
    const fs::path sourceHost = platform::winpath::toHost(trimmed(source));
    const fs::path targetHost = platform::winpath::toHost(trimmed(target));
    // Checked in order: an empty target is folder not found, and a source that is not a regular
    // file (a folder, say) is source missing.
    const int32_t code = targetHost.empty()           ? ShellFolderNotFound
                         : !isRegularFile(sourceHost) ? ShellSourceMissing
                         : eventsRun                  ? copyFileWhileEventsRun(sourceHost, targetHost, copied)
                                                      : copyFile(sourceHost, targetHost, copied);
    if (code == ShellOk) return true;
    bool incident = false;
    const std::string text = copyFailureText(code, incident);
    log("File_Copy: Err: " + std::to_string(code) + text + platform::logtext::visible(source) +
            "  Target: " + platform::logtext::visible(target),
        incident);
    // Out of memory restarts the application after logging.
    if (code == ShellOutOfMemory) neighbours::Frm_Main().RelancerApplication(false, "Lib_Systeme:File_Copy");
    // Except for UNC targets, the free space of the target's first three characters is logged:
    // "D:\Backup\x" gives "D:\".
    if (target.rfind("\\\\", 0) != 0) {
        const std::string root = target.substr(0, 3);
        log("Free space for " + root + ": " + LibSize(GetDiskFreeBytes(root)));
    }
    return false;
}

}  // namespace

// Copies synchronously, without running events.
bool File_Copy(const std::string& source, const std::string& target) {
    return copyReported(source, target, false);
}

// Copies while events run; `copied` receives the copy, opened as the program's own file.
bool File_CopyOwnWhileEventsRun(const std::string& source, const std::string& target,
                                platform::UniqueFd& copied) {
    return copyReported(source, target, true, &copied);
}

// Trims the name before deleting. Every failure is logged with the caller chain, and out of memory
// also restarts.
bool File_Delete(const std::string& fileName, const std::string& caller) {
    const std::string chain = " |Sub: " + caller + ">Lib_Systeme:File_Delete";
    if (trimmed(fileName).empty()) {
        log("Warning: File_Delete: File name null" + chain);
        return false;
    }
    const int32_t code = deleteFile(trimmed(fileName));
    if (code == ShellOk) return true;
    const DeleteText text = deleteFailureText(code);
    log(text.prefix + std::to_string(code) + text.text + platform::logtext::visible(fileName) + chain,
        text.incident);
    if (code == ShellOutOfMemory)
        neighbours::Frm_Main().RelancerApplication(false, "Lib_Systeme:File_Delete");
    return false;
}

// Counts the blocks available to unprivileged users, times the fragment size. An empty root or a
// failed query gives 0.
double GetDiskFreeBytes(const std::string& root) {
    if (trimmed(root).empty()) return 0;
    const fs::path host = platform::winpath::toHost(trimmed(root));
    struct statvfs info {};
    if (host.empty() || ::statvfs(host.c_str(), &info) != 0) return 0;
    return double(info.f_bavail) * double(info.f_frsize);
}

// Divides by 1024 up to eight times: 1536 gives 1.5 with " Ko", 3 × 1024³ gives 3 with " Go".
// Anything still at 1024 yottaoctets or more gives an empty text.
std::string LibSize(double bytes) {
    static const char* const units[] = {" Octets", " Ko", " Mo", " Go", " To", " Po", " Eo", " Zo", " Yo"};
    int divisions = 0;
    while (bytes >= 1024 && divisions < 8) {
        bytes /= 1024;
        ++divisions;
    }
    if (bytes >= 1024) return {};
    return FormatGrouped2(bytes) + units[divisions];
}

int32_t FileAttributes(const std::string& fileName) {
    const fs::path host = platform::winpath::toHost(trimmed(fileName));
    struct stat info {};
    if (host.empty() || ::stat(host.c_str(), &info) != 0) return -1;
    // Attribute bits are built from the file's mode: 16 for a folder, 32 otherwise, plus 1 when
    // the owner can't write and 2 for a dot name. A read-only dot file gives 35, and a failed stat
    // gives -1.
    int32_t attributes = S_ISDIR(info.st_mode) ? 16 : 32;
    if (!(info.st_mode & S_IWUSR)) attributes |= 1;
    if (host.filename().string().starts_with(".")) attributes |= 2;
    return attributes;
}

void File_RemoveFlag(const std::string& fileName, int32_t flags) {
    if (trimmed(fileName).empty()) return;
    if (!File_Exist(fileName, "Lib_Systeme:File_RemoveFlag", true)) {
        log("Warning: File_RemoveFlag: File not found: " + platform::logtext::visible(fileName));
        return;
    }
    const int32_t attributes = FileAttributes(fileName);
    // Does nothing when the file can't be read or has none of the requested bits among the low
    // seven.
    if (attributes < 0 || (attributes & flags & 127) == 0) return;
    // Only the read-only bit has a counterpart here: the owner's write permission.
    if (attributes & flags & 1) {
        const fs::path host = platform::winpath::toHost(trimmed(fileName));
        std::error_code ec;
        fs::permissions(host, fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

// Each seam is consumed by the next matching operation only.
void seams::failNextFileOperation(int error) { injectedFailure() = error; }
void seams::slowNextSizeQuery(std::chrono::milliseconds slowness) { injectedSlowness() = slowness; }
void seams::holdNextCopy(std::function<void()> hold) { injectedHold() = std::move(hold); }

}  // namespace Lib_Systeme
