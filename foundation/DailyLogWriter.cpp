// The writer's thread: takes one job, writes its batch, makes it durable when asked, tells.
#include "foundation/DailyLogWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <unistd.h>

namespace dailylog::writer {
namespace {

bool fullDisk(const sink::Outcome& outcome) { return outcome.error == ENOSPC || outcome.error == EDQUOT; }

// What one try put into the file: the header and the loss line (with the lines or alone when
// there are none), and how many of the first lines.
struct Attempt {
    sink::Outcome outcome;
    bool headerWritten = false;
    size_t lines = 0;
};

// The header, the loss line and the oldest lines that fit both in budget bytes and above the
// reserve; nothing when not even the first line fits with them. The lines left over are refused
// as a full disk or the reserve refuses them.
Attempt writeOldest(const Job& job, size_t budget) {
    Attempt attempt;
    sink::Batch batch(job.file);
    if (batch.failed()) {
        attempt.outcome = batch.finish();
        return attempt;
    }
    const bool reserveLimits = batch.allowance() <= budget;
    const size_t limit = std::min(budget, batch.allowance());
    size_t used = job.header.size() + (job.lossLine.empty() ? 0 : sink::bytesOf(job.lossLine));
    size_t fitting = 0;
    for (; fitting < job.lines.size(); ++fitting) {
        const size_t next = used + sink::bytesOf(job.lines[fitting]);
        if (next > limit) break;
        used = next;
    }
    const sink::Outcome refusal{.error = ENOSPC, .room = limit, .belowReserve = reserveLimits};
    if (used > limit || (fitting == 0 && !job.lines.empty())) {
        (void)batch.finish();
        attempt.outcome = refusal;
        return attempt;
    }
    batch.addBytes(job.header);
    if (!job.lossLine.empty()) batch.addLine(job.lossLine);
    for (size_t i = 0; i < fitting && !batch.failed(); ++i) batch.addLine(job.lines[i]);
    attempt.outcome = batch.finish();
    if (attempt.outcome.error != 0) return attempt;
    attempt.headerWritten = true;
    attempt.lines = fitting;
    if (fitting < job.lines.size()) attempt.outcome = refusal;
    return attempt;
}

// The folder of the day's file made again when it was deleted while the program runs.
bool makeFolderOf(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return std::filesystem::is_directory(file.parent_path(), ec);
}

Attempt writeWhatFits(const Job& job, bool& folderMade) {
    Attempt attempt = writeOldest(job, SIZE_MAX);
    if (attempt.outcome.error == ENOENT && (folderMade = makeFolderOf(job.file)))
        attempt = writeOldest(job, SIZE_MAX);
    // A disk that filled part-way through took that much: the oldest lines that fit in it go in.
    for (int tries = 0; tries < 3 && !attempt.headerWritten && fullDisk(attempt.outcome) &&
                        !attempt.outcome.belowReserve && attempt.outcome.room > 0;
         ++tries)
        attempt = writeOldest(job, attempt.outcome.room);
    return attempt;
}

int makeDurable(const Job& job, bool& folderMade) {
    int error = sink::makeDurable(job.file);
    if (error == ENOENT && !folderMade && (folderMade = makeFolderOf(job.file)))
        error = sink::makeDurable(job.file);
    return error;
}

Result perform(Job job) {
    Result result;
    bool folderMade = false;  // once a job
    const Attempt attempt = writeWhatFits(job, folderMade);
    result.outcome = attempt.outcome;
    result.headerWritten = attempt.headerWritten;
    result.written = attempt.lines;
    const bool boundsPassed =
        sink::bytesSinceDurable() > kDurableBound || sink::timeSinceDurable() > kDurableAge;
    if (job.durable || (attempt.headerWritten && boundsPassed)) {
        result.durableError = makeDurable(job, folderMade);
        result.durable = result.durableError == 0;
    }
    if (job.durable && result.durable && result.outcome.error == 0) {
        sink::Batch probe(job.file);
        result.takesMore = !probe.failed() && probe.allowance() >= kLeastRoom;
        probe.finish();
    }
    job.lines.erase(job.lines.begin(), job.lines.begin() + ptrdiff_t(result.written));
    result.unwritten = std::move(job.lines);
    return result;
}

// A forked child (a death test) has no copy of the writer's thread, and the parent's lock and
// condition may have been copied in use: there the jobs run in the calling thread, unlocked.
class Writer {
public:
    ~Writer() {
        if (forkedChild()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_ && owner_ == ::getpid()) thread_->join();
    }

    void start(Job job) {
        if (forkedChild()) {
            childResult_ = perform(std::move(job));
            return;
        }
        const std::lock_guard lock(mutex_);
        if (!thread_) {
            owner_ = ::getpid();
            thread_ = std::make_unique<std::thread>([this] { run(); });
        }
        job_ = std::move(job);
        busy_ = true;
        result_.reset();
        changed_.notify_all();
    }
    bool busy() {
        if (forkedChild()) return false;
        const std::lock_guard lock(mutex_);
        return busy_;
    }
    std::optional<Result> take() {
        if (forkedChild()) return std::exchange(childResult_, std::nullopt);
        const std::lock_guard lock(mutex_);
        return std::exchange(result_, std::nullopt);
    }
    bool waitIdle(int ms) {
        if (forkedChild()) return true;
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !busy_; });
    }
    void setHook(std::function<void()> hook) {
        if (forkedChild()) return;
        const std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

private:
    bool forkedChild() const { return owner_ != 0 && owner_ != ::getpid(); }

    void run() {
        for (;;) {
            std::optional<Job> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || job_; });
                if (!job_) return;
                job = std::exchange(job_, std::nullopt);
            }
            Result result = perform(std::move(*job));
            std::function<void()> hook;
            {
                const std::lock_guard lock(mutex_);
                result_ = std::move(result);
                busy_ = false;
                hook = hook_;
            }
            changed_.notify_all();
            if (hook) hook();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> job_;
    std::optional<Result> result_;
    std::function<void()> hook_;
    bool busy_ = false;
    bool stopping_ = false;
    pid_t owner_ = 0;  // the process the thread runs in
    std::optional<Result> childResult_;
    std::unique_ptr<std::thread> thread_;
};

Writer& writer() {
    static Writer w;
    return w;
}

}  // namespace

void start(Job job) { writer().start(std::move(job)); }
bool busy() { return writer().busy(); }
std::optional<Result> take() { return writer().take(); }
bool waitIdle(int ms) { return writer().waitIdle(ms); }
void setFinishedHook(std::function<void()> hook) { writer().setHook(std::move(hook)); }

}  // namespace dailylog::writer
