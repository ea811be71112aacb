// The writer's thread: takes one job, writes its batch, makes it durable when asked, tells.
#include "foundation/DailyLogWriter.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace dailylog::writer {
namespace {

sink::Outcome writeBatch(const Job& job, const std::string& lossLine, size_t from) {
    sink::Batch batch(job.file);
    batch.addBytes(job.header);
    if (!lossLine.empty()) batch.addLine(lossLine);
    for (size_t i = from; i < job.lines.size() && !batch.failed(); ++i) batch.addLine(job.lines[i]);
    return batch.finish();
}

// The newest lines that fit in half of the room that came back; the other half stays for the
// lines to come.
sink::Outcome writeWhatFits(const Job& job, const sink::Outcome& refused) {
    constexpr size_t kLossLineRoom = 160;
    const size_t budget = refused.room / 2;
    if (job.header.size() + kLossLineRoom > budget) return refused;
    size_t kept = 0;
    for (size_t used = job.header.size() + kLossLineRoom; kept < job.lines.size(); ++kept) {
        used += sink::bytesOf(job.lines[job.lines.size() - 1 - kept]);
        if (used > budget) break;
    }
    const size_t lost = job.lines.size() - kept;
    logbuffers::LineLoss loss = job.lostBefore;
    for (size_t i = 0; i < lost; ++i) loss.note(job.lines[i]);
    return writeBatch(job, job.stamp + logbuffers::lossText(loss, sink::failureOf(refused).description),
                      lost);
}

Result perform(const Job& job) {
    Result result;
    result.outcome = writeBatch(job, job.lossLine, 0);
    const int error = result.outcome.error;
    if (job.fitWhenFull && (error == ENOSPC || error == EDQUOT) && result.outcome.room >= kLeastRoom)
        result.outcome = writeWhatFits(job, result.outcome);
    if (result.outcome.error != 0) return result;
    if (job.durable || sink::bytesSinceDurable() > kDurableBound || sink::timeSinceDurable() > kDurableAge) {
        result.durableError = sink::makeDurable(job.file);
        result.durable = result.durableError == 0;
    }
    if (job.durable && result.durable) {
        sink::Batch probe(job.file);
        result.takesMore = !probe.failed() && probe.allowance() >= kLeastRoom;
        probe.finish();
    }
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
            Result result = perform(job);
            result.job = std::move(job);
            childResult_ = std::move(result);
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
            Result result = perform(*job);
            result.job = std::move(*job);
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
