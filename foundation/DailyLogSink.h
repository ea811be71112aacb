// The log file kept open by the log's writer: one batch of lines appended or taken back whole, and
// what went in made durable in the file that bears the name. Used on the writer's thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dailylog::sink {

struct Outcome {
    int error = 0;       // errno, 0 when every byte went in
    size_t written = 0;  // bytes that went in before a failure (then taken back)
    // A full disk, or the reserve below: the bytes that would have gone in (ENOSPC then).
    size_t room = 0;
    bool belowReserve = false;  // refused to keep the reserve of free space
    std::string refusal{};      // why the file was refused, when the errno alone does not say
};

// The run-time error number and description of a refused batch.
struct Failure {
    int32_t number;
    std::string description;
};
Failure failureOf(const Outcome& outcome);

// The free space the log never takes: a share of its file system capped at an absolute size, as
// journald keeps free (15 %, at most 4 GiB), so that a flood of lines leaves the system and the
// automation room to work, a small disk is still used until it is nearly full and a large one
// is never refused with gigabytes free. What does not fit waits as on a full disk.
constexpr uint64_t kReservePercent = 15;
constexpr uint64_t kReserveCap = uint64_t(4) << 30;
uint64_t reserveOf(uint64_t fileSystemBytes);
// The size of a file system whose reserve leaves that many bytes to the log.
uint64_t fileSystemLeaving(uint64_t room);

// The file system's size and the free space an unprivileged writer sees, in bytes.
struct Space {
    uint64_t total = 0, available = 0;
    uint64_t block = 0;  // the unit the file system hands out
};
// The query of the file system holding an open file; false when it does not tell (no reserve
// then). Tests put another in its place (a disk of terabytes); an empty one restores fstatvfs.
using SpaceQuery = std::function<bool(int fd, Space& space)>;
void setSpaceQuery(SpaceQuery query);

// The lines of what held the log file's name and was moved aside (another account's file, a
// link...), since the last call: the flush logs them. Any thread.
std::vector<std::string> takeNotes();

// Closes the file kept open and forgets what it held since it was last made durable.
void closeFile();

// The bytes a line takes in the file: Windows-1252 and CR LF.
size_t bytesOf(const std::string& line);

// The log file is always a file of this account with one link (platform/SafeOpen.h
// ownForAppending): whatever else holds its name is moved aside and a new file begun, so that
// nothing is taken as written into a file another account can empty or that names another file.
// One batch appended to the log file at that host path: one write for a batch of up to 64 KiB,
// so that a backlog never needs its whole text in memory. A batch that fails part-way is taken
// back, so that it can be written again whole. A file that cannot be opened fails at once, and
// so does a batch that would leave less than the reserve free. The file stays open between
// batches; its name is checked against it before each batch, and a file deleted, replaced or
// moved away meanwhile is opened again by its name and given again what it took since it was
// last made durable.
class Batch {
public:
    explicit Batch(const std::filesystem::path& file);
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    bool failed() const { return outcome_.error != 0; }
    // The bytes the file may still take before the reserve.
    size_t allowance() const { return allowance_; }
    void addLine(const std::string& line);
    void addBytes(const std::string& bytes);
    // Writes what is left; on failure takes back what this batch wrote.
    Outcome finish();

private:
    void writeOut();

    int fd_ = -1;
    size_t allowance_ = SIZE_MAX;  // bytes the reserve lets in
    std::string pending_;
    size_t keptBefore_ = 0;  // bytes kept since the file was last made durable, before this batch
    Outcome outcome_;
};

// Makes what the open file took durable in the file that now bears its name: the name checked
// against the open file (device and inode), the file opened again by its name and given again
// what it took since it was last made durable when the name is gone or points elsewhere, then
// one fdatasync. 0, or the errno of the step that failed.
int makeDurable(const std::filesystem::path& file);
// Bytes taken since the file was last made durable, and for how long the oldest of them waits:
// the writer makes it durable past a bound of either.
size_t bytesSinceDurable();
std::chrono::steady_clock::duration timeSinceDurable();

}  // namespace dailylog::sink
