// The open log file: its name checked against it before each batch and before it is made
// durable, never followed through a link; a batch taken back on failure.
#include "foundation/DailyLogSink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/Cp1252.h"
#include "platform/LogText.h"
#include "platform/SafeOpen.h"
#include "platform/Status.h"
#include "platform/UniqueFd.h"
#include "platform/VbErrors.h"
#include "platform/WriteAll.h"

namespace dailylog::sink {
namespace {
namespace fs = std::filesystem;

constexpr size_t kChunk = 64 * 1024;

struct Notes {
    std::mutex mutex;
    std::vector<std::string> lines;
};

Notes& notes() {
    static Notes kept;
    return kept;
}

void note(const std::string& line) {
    const std::lock_guard lock(notes().mutex);
    notes().lines.push_back(line);
}

// Whether the open file's last bytes are these, read back in pieces through a reading
// descriptor of the same file (the one kept open only writes).
bool endsWith(int writing, const std::string& bytes) {
    const std::string self = "/proc/self/fd/" + std::to_string(writing);
    const platform::UniqueFd reading(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int fd = reading.get();
    struct stat figures {};
    if (!reading || ::fstat(fd, &figures) != 0 || figures.st_size < off_t(bytes.size())) return false;
    const off_t start = figures.st_size - off_t(bytes.size());
    std::string piece(std::min(bytes.size(), kChunk), '\0');
    for (size_t at = 0; at < bytes.size();) {
        const size_t want = std::min(piece.size(), bytes.size() - at);
        const ssize_t got = ::pread(fd, piece.data(), want, start + off_t(at));
        if (got <= 0 || bytes.compare(at, size_t(got), piece, 0, size_t(got)) != 0) return false;
        at += size_t(got);
    }
    return true;
}

// The file stays open between batches. What it took since it was last made durable is kept, so
// that a file deleted, replaced or moved away meanwhile can be given it again under its name.
class OpenFile {
public:
    // The open descriptor of the file, or -errno.
    int descriptorFor(const fs::path& file) {
        if (fd_ && path_ == file && stillNamed(file)) return fd_.get();
        if (path_ != file) {
            // Another file (the next day's): what the last one took is made durable there first.
            if (fd_) (void)::fdatasync(fd_.get());
            forget();
        }
        // The file that lost the name stays open until the new one is compared with it, so that
        // its inode number cannot be given to the new one meanwhile.
        close();
        // Another account may write the folder: a link, a pipe, its own file or a second name of
        // another file in the file's place goes aside, never written.
        platform::safeopen::OwnFile own = platform::safeopen::ownForAppending(file, 0644);
        if (!own.fd) {
            const int error = errno;
            refusal_ = own.found.empty()
                           ? std::string()
                           : own.found + " in the file's place, which could not be moved aside: " +
                                 platform::errnoText(error);
            return -error;
        }
        refusal_.clear();
        if (!own.found.empty())
            note("Warning: The daily log's name " + platform::logtext::visible(file.filename().string()) +
                 " held " + own.found + ": moved aside as " + platform::logtext::visible(own.aside) +
                 ", a new log file begun");
        platform::UniqueFd opened = std::move(own.fd);
        path_ = file;
        struct stat figures {};
        if (::fstat(opened.get(), &figures) != 0) return -errno;
        const bool another = known_ && (figures.st_dev != dev_ || figures.st_ino != ino_);
        if (another && !kept_.empty() && !endsWith(opened.get(), kept_)) {
            // A line twice (in the file that lost the name and here) rather than nowhere; a copy
            // of the file put in its place (an editor's save) has them already.
            const platform::WriteOutcome written = platform::writeAll(opened.get(), kept_);
            if (!written) return -written.error;
        }
        dev_ = figures.st_dev;
        ino_ = figures.st_ino;
        known_ = true;
        fd_ = std::move(opened);
        lost_.reset();
        return fd_.get();
    }

    void close() {
        if (fd_) lost_ = std::move(fd_);
    }
    void forget() {
        fd_.reset();
        lost_.reset();
        path_.clear();
        kept_.clear();
        known_ = false;
    }

    const std::string& refusal() const { return refusal_; }
    const std::string& kept() const { return kept_; }
    void keep(const std::string& bytes) {
        if (kept_.empty()) keptSince_ = std::chrono::steady_clock::now();
        kept_ += bytes;
    }
    void keepOnly(size_t bytes) { kept_.resize(std::min(bytes, kept_.size())); }
    std::chrono::steady_clock::duration keptFor() const {
        return kept_.empty() ? std::chrono::steady_clock::duration{}
                             : std::chrono::steady_clock::now() - keptSince_;
    }

private:
    // Whether the name is still the open file itself (a link put in its place is not).
    bool stillNamed(const fs::path& file) const {
        struct stat open {
        }, named{};
        return ::fstat(fd_.get(), &open) == 0 && ::lstat(file.c_str(), &named) == 0 &&
               open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    }

    fs::path path_;
    platform::UniqueFd fd_;
    platform::UniqueFd lost_;  // the file last open, until another is open
    bool known_ = false;       // dev_ and ino_ name the file last opened
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string kept_;     // bytes taken since the file was last made durable
    std::string refusal_;  // why the last open was refused, when errno alone does not say
    std::chrono::steady_clock::time_point keptSince_;
};

OpenFile& openFile() {
    static OpenFile file;
    return file;
}

bool fileSystemSpace(int fd, Space& space) {
    struct statvfs figures {};
    if (::fstatvfs(fd, &figures) != 0) return false;
    const uint64_t unit = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
    space = {uint64_t(figures.f_blocks) * unit, uint64_t(figures.f_bavail) * unit, unit};
    return true;
}

SpaceQuery& spaceQuery() {
    static SpaceQuery query = fileSystemSpace;
    return query;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Failure failureOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return {platform::vb::kDiskFull, "Disk full"};
        case EACCES:
        case EPERM:
        case EROFS:
            return {platform::vb::kPermissionDenied, "Permission denied"};
        case ENOENT:
        case ENOTDIR:
            return {platform::vb::kPathNotFound, "Path not found"};
        case ELOOP:
            return {platform::vb::kPathFileAccessError, "Symbolic link refused"};
        default:
            return {platform::vb::kPathFileAccessError, "Path/File access error"};
    }
}

}  // namespace

Failure failureOf(const Outcome& outcome) {
    if (outcome.belowReserve) return {platform::vb::kDiskFull, "Free space below the log's reserve"};
    if (!outcome.refusal.empty()) return {failureOfErrno(outcome.error).number, outcome.refusal};
    return failureOfErrno(outcome.error);
}

void setSpaceQuery(SpaceQuery query) {
    spaceQuery() = query ? std::move(query) : SpaceQuery(fileSystemSpace);
}

std::vector<std::string> takeNotes() {
    const std::lock_guard lock(notes().mutex);
    return std::exchange(notes().lines, {});
}

void closeFile() { openFile().forget(); }

size_t bytesOf(const std::string& line) {
    return (isAscii(line) ? line.size() : platform::cp1252::fromUtf8(line).size()) + 2;
}

uint64_t reserveOf(uint64_t fileSystemBytes) {
    return std::min(fileSystemBytes * kReservePercent / 100, kReserveCap);
}

uint64_t fileSystemLeaving(uint64_t room) {
    const uint64_t share = (room * 100 + (100 - kReservePercent) - 1) / (100 - kReservePercent) + 100;
    return std::min(share, room + kReserveCap);
}

Batch::Batch(const fs::path& file) {
    fd_ = file.empty() ? -ENOENT : openFile().descriptorFor(file);
    if (fd_ < 0) {
        outcome_.error = -fd_;
        outcome_.refusal = openFile().refusal();
        return;
    }
    keptBefore_ = openFile().kept().size();
    // A file system that does not tell its space has no reserve.
    Space space;
    if (spaceQuery()(fd_, space)) {
        // The file's last block, partly used, takes a whole one.
        const uint64_t reserve = reserveOf(space.total) + space.block;
        allowance_ =
            space.available > reserve ? size_t(std::min<uint64_t>(space.available - reserve, SIZE_MAX)) : 0;
    }
}

void Batch::addLine(const std::string& line) {
    if (failed()) return;
    // Most lines are plain ASCII.
    if (isAscii(line))
        pending_ += line;
    else
        pending_ += platform::cp1252::fromUtf8(line);
    pending_ += "\r\n";
    if (pending_.size() >= kChunk) writeOut();
}

void Batch::addBytes(const std::string& bytes) {
    if (failed()) return;
    pending_ += bytes;
    if (pending_.size() >= kChunk) writeOut();
}

void Batch::writeOut() {
    if (pending_.size() > allowance_) {
        outcome_.error = ENOSPC;
        outcome_.belowReserve = true;
        outcome_.room = outcome_.written + allowance_;
        return;
    }
    const platform::WriteOutcome written = platform::writeAll(fd_, pending_);
    outcome_.written += written.written;
    if (!written) {
        outcome_.error = written.error;
        outcome_.room = outcome_.written;
        return;
    }
    allowance_ -= pending_.size();
    openFile().keep(pending_);
    pending_.clear();
}

Outcome Batch::finish() {
    if (!failed() && !pending_.empty()) writeOut();
    if (failed() && fd_ >= 0) {
        // Appending leaves the offset at the end of what went in.
        const off_t end = outcome_.written ? ::lseek(fd_, 0, SEEK_CUR) : -1;
        if (end >= off_t(outcome_.written)) (void)::ftruncate(fd_, end - off_t(outcome_.written));
        openFile().keepOnly(keptBefore_);
        openFile().close();
    }
    fd_ = -1;
    return outcome_;
}

int makeDurable(const fs::path& file) {
    const int fd = openFile().descriptorFor(file);
    if (fd < 0) return -fd;
    if (::fdatasync(fd) != 0) {
        const int error = errno;
        openFile().close();
        return error;
    }
    openFile().keepOnly(0);
    return 0;
}

size_t bytesSinceDurable() { return openFile().kept().size(); }
std::chrono::steady_clock::duration timeSinceDurable() { return openFile().keptFor(); }

}  // namespace dailylog::sink
