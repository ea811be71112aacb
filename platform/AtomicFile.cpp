// Temporary file made where no one could make it first, fsync, rename.
#include "platform/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderEntries.h"
#include "platform/SafeOpen.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

namespace platform::atomicfile {
namespace {

namespace fs = std::filesystem;

// Taken when the program is loaded: what was written before is not this run's.
const std::chrono::nanoseconds kProcessStart = std::chrono::system_clock::now().time_since_epoch();

bool syncPath(const fs::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (!fd) return false;
    const bool ok = ::fsync(fd.get()) == 0;
    return fd.close() && ok;
}

// 0 or the errno of the read or write that failed.
int copyBytes(int from, int to) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        const WriteOutcome written = writeAll(to, std::string_view(chunk, size_t(n)));
        if (!written) return written.error;
    }
}

bool syncFolder(const fs::path& folder) {
    return syncPath(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

bool digits(std::string_view text, long& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Read without setting it: umask() would leave it open to the other threads for a moment.
mode_t currentUmask() {
    std::string status;
    if (readAll("/proc/self/status", status))
        if (const size_t at = status.find("\nUmask:\t"); at != std::string::npos) {
            long mask = 0;
            const std::string_view digitsThere = std::string_view(status).substr(at + 8, 4);
            if (digits(digitsThere, mask, 8)) return mode_t(mask);
        }
    return 022;
}

// Hexadecimal digits, lower case, as the temporaries' random part (earlier versions' serial
// numbers are decimal digits, which pass too).
bool hexDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

constexpr long kWriterUnknown = -1;

// ".<name>.<pid>.<random>.tmp": the process number; kWriterUnknown for the ".<name>.copy-<n>"
// of earlier versions' copies, which name none; 0 when the name is not ours.
long writerOfTemporary(const std::string& name) {
    constexpr std::string_view suffix = ".tmp", oldCopy = ".copy-";
    if (const size_t at = name.rfind(oldCopy);
        name.size() > 1 && name[0] == '.' && at != std::string::npos && at > 1) {
        long serial = 0;
        if (digits(std::string_view(name).substr(at + oldCopy.size()), serial)) return kWriterUnknown;
    }
    if (name.size() < 1 + suffix.size() || name[0] != '.' || !name.ends_with(suffix)) return 0;
    const std::string_view stem = std::string_view(name).substr(1, name.size() - 1 - suffix.size());
    const size_t serialDot = stem.rfind('.');
    if (serialDot == std::string_view::npos || serialDot == 0) return 0;
    const size_t pidDot = stem.rfind('.', serialDot - 1);
    if (pidDot == std::string_view::npos || pidDot == 0) return 0;
    long pid = 0;
    const std::string_view random = stem.substr(serialDot + 1);
    if (!hexDigits(random) || random.find_first_not_of('0') == std::string_view::npos ||
        !digits(stem.substr(pidDot + 1, serialDot - pidDot - 1), pid))
        return 0;
    return pid > 0 ? pid : 0;
}

bool stillRunning(long pid) {
    if (pid == kWriterUnknown || pid == ::getpid())
        return false;  // an earlier process had our number: ours are newer
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

Result replace(const std::filesystem::path& target, const std::string& bytes, mode_t mode) {
    safeopen::Temporary made = safeopen::temporaryBeside(target);
    UniqueFd& fd = made.fd;
    const fs::path& temporary = made.path;
    if (!fd) return errno == EACCES || errno == EROFS ? Result::AccessDenied : Result::IoError;
    bool ok = ::fchmod(fd.get(), mode) == 0;
    ok = ok && writeAll(fd.get(), bytes);
    ok = ::fsync(fd.get()) == 0 && ok;
    ok = fd.close() && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) return Result::Written;
    ::unlink(temporary.c_str());
    return Result::IoError;
}

namespace {

// The copy of an open source through a temporary beside the target; `copied`, when asked, then
// reads the copy itself.
int copyFrom(int in, const fs::path& target, mode_t mode, UniqueFd* copied) {
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) return ELOOP;
    safeopen::Temporary made = safeopen::temporaryBeside(target);
    if (!made.fd) return errno ? errno : EIO;
    int error = ::fchmod(made.fd.get(), mode) == 0 ? copyBytes(in, made.fd.get()) : errno;
    if (!error && ::fsync(made.fd.get()) != 0) error = errno;
    if (!error && copied) {
        // Opened again while the random name is still the one just written.
        struct stat written {
        }, reopened{};
        copied->reset(::open(made.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!*copied || ::fstat(made.fd.get(), &written) != 0 || ::fstat(copied->get(), &reopened) != 0 ||
            written.st_dev != reopened.st_dev || written.st_ino != reopened.st_ino)
            error = *copied ? EIO : errno;
    }
    if (!made.fd.close() && !error) error = errno ? errno : EIO;
    // The rename puts the copy in the name's place: a link planted there meanwhile is replaced,
    // never followed.
    if (!error && ::rename(made.path.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        if (copied) copied->reset();
        ::unlink(made.path.c_str());
        return error;
    }
    return syncFolder(target.parent_path()) ? 0 : (errno ? errno : EIO);
}

}  // namespace

int copy(const fs::path& source, const fs::path& target) {
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat from {};
    if (!in || ::fstat(in.get(), &from) != 0) return errno;
    if (!S_ISREG(from.st_mode)) return S_ISDIR(from.st_mode) ? EISDIR : ENXIO;
    // The copy has the source's permissions, as the file system's own copy gives them.
    return copyFrom(in.get(), target, from.st_mode & 0777, nullptr);
}

int copyOwn(const fs::path& source, const fs::path& target, mode_t mode, UniqueFd& copied) {
    const UniqueFd in = safeopen::ownForReading(source);
    // A link at the source is no file of ours either: ELOOP stays the target's refusal.
    if (!in) return errno == ELOOP ? EPERM : errno;
    return copyFrom(in.get(), target, mode & ~currentUmask(), &copied);
}

std::vector<fs::path> removeLeftovers(const fs::path& folder, std::vector<fs::path>& failed) {
    std::vector<fs::path> removed;
    const folderentries::Folder listed(folder);
    for (const std::string& name : listed.names()) {
        const long writer = writerOfTemporary(name);
        struct stat checked {};
        if (writer == 0 || !folderentries::isPlainName(name) || !listed.statOf(name, checked) ||
            !S_ISREG(checked.st_mode))
            continue;
        const auto written =
            std::chrono::seconds(checked.st_mtim.tv_sec) + std::chrono::nanoseconds(checked.st_mtim.tv_nsec);
        if (written >= kProcessStart || stillRunning(writer)) continue;
        const int error = listed.removeChecked(name, checked);
        if (error == 0)
            removed.push_back(folder / name);
        else if (error != ENOENT && error != ESTALE)
            failed.push_back(folder / name);
    }
    return removed;
}

Result rewriteInPlace(const std::filesystem::path& target, const std::string& bytes) {
    UniqueFd fd = safeopen::forWriting(target, 0, 0);
    if (!fd) return errno == EACCES || errno == EROFS ? Result::AccessDenied : Result::IoError;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Result::IoError;
    const size_t oldSize = size_t(st.st_size);
    const std::string_view whole(bytes);
    // A file that grows takes its new room first, past its old end: when the disk has none,
    // it is cut back to its old size and not one of its bytes has changed.
    if (whole.size() > oldSize &&
        (!writeAllAt(fd.get(), whole.substr(oldSize), off_t(oldSize)) || ::fsync(fd.get()) != 0)) {
        const int error = errno;
        if (::ftruncate(fd.get(), off_t(oldSize)) == 0) ::fsync(fd.get());
        errno = error;
        return Result::IoError;
    }
    bool ok = bool(writeAllAt(fd.get(), whole.substr(0, oldSize), 0));
    ok = ok && ::ftruncate(fd.get(), off_t(bytes.size())) == 0;
    ok = ::fsync(fd.get()) == 0 && ok;
    ok = fd.close() && ok;
    return ok ? Result::Written : Result::IoError;
}

bool folderTakesNewFiles(const std::filesystem::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) && ::access(folder.c_str(), W_OK) == 0;
}

mode_t newFileMode() {
    // Read, never set for a moment: a file another thread makes meanwhile would have no umask.
    std::string status;
    const std::string_view field = "\nUmask:\t";
    if (readAll("/proc/self/status", status)) {
        if (const size_t at = status.find(field); at != std::string::npos) {
            const char* digits = status.data() + at + field.size();
            unsigned mask = 0;
            if (std::from_chars(digits, status.data() + status.size(), mask, 8).ec == std::errc())
                return 0666 & ~mode_t(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool readAll(const std::filesystem::path& path, std::string& out) {
    // Non-blocking open, so that a named pipe in a file's place is refused instead of waited on.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(chunk, size_t(n));
    }
    out = std::move(bytes);
    return true;
}

}  // namespace platform::atomicfile
