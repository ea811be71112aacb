// The export writer's thread: one export at a time, oldest first, its end handed back.
#include "platform/forms/SpreadExport.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/LogText.h"
#include "platform/SafeOpen.h"
#include "platform/WriteAll.h"

namespace platform::forms {
namespace {

// Each export is put in a queue that one writer thread takes oldest first, starting the thread on
// first use. The thread writes each job through writeExport and hands the outcome back in one of
// two ways: a promise that exportNow blocks on, or a queued call of done on the application's
// thread. The writer's mutex guards the queue, busy_ and stopping_. Its condition variable wakes
// both the thread and waitExports. In a forked child the job is written in the calling thread
// instead.
struct Queued {
    SpreadExport job;
    std::function<void(const ExportOutcome&)> done;       // handed back as an event
    std::shared_ptr<std::promise<ExportOutcome>> waiter;  // or waited for
};

// A std::exception thrown by the write becomes a failed outcome: ENOMEM for a memory shortage, EIO
// with the exception's message otherwise. So the waiter and done still receive an outcome.
ExportOutcome written(const SpreadExport& job) {
    try {
        return writeExport(job);
    } catch (const std::bad_alloc&) {
        return {Status::failure(ENOMEM, "not enough memory to write the workbook"), {}};
    } catch (const std::exception& e) {
        return {Status::failure(EIO, e.what()), {}};
    }
}

// The promise is set first. Done is moved into a call queued on the application object, so it runs
// on that object's thread later; with no application instance, done is dropped without running.
void handBack(Queued& queued, const ExportOutcome& outcome) {
    if (queued.waiter) queued.waiter->set_value(outcome);
    if (!queued.done) return;
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [done = std::move(queued.done), outcome] { done(outcome); }, Qt::QueuedConnection);
}

// A forked child (a death test) has no copy of the thread, and the parent's lock may have been
// copied in use: there the exports are written in the calling thread.
class Writer {
public:
    ~Writer() {
        // A forked child has no writer thread to stop or join.
        if (forkedChild()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        // The thread takes what is still queued before it sees stopping_, so the join waits until
        // those exports are written.
        if (thread_) thread_->join();
    }

    void add(Queued queued) {
        if (forkedChild()) {
            handBack(queued, written(queued.job));
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            if (!thread_) {
                // owner_ is recorded under the lock along with the thread, so forkedChild can tell
                // a child process by its different pid.
                owner_ = ::getpid();
                thread_ = std::make_unique<std::thread>([this] { run(); });
            }
            // Only waiting jobs without a waiter give way, since an exportNow caller is blocked on
            // its promise. For example, a queue [A(x), B(y)] plus a new A'(x) becomes [B(y),
            // A'(x)].
            if (!queued.waiter)
                std::erase_if(queue_, [&](const Queued& waiting) {
                    return !waiting.waiter && waiting.job.hostFile == queued.job.hostFile;
                });
            queue_.push_back(std::move(queued));
        }
        changed_.notify_all();
    }

    bool waitIdle(int ms) {
        if (forkedChild()) return true;
        std::unique_lock lock(mutex_);
        // Returns false when ms runs out first. This relies on run notifying after it clears
        // busy_.
        return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                                 [this] { return queue_.empty() && !busy_; });
    }

private:
    bool forkedChild() const { return owner_ != 0 && owner_ != ::getpid(); }

    void run() {
        for (;;) {
            Queued queued;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // What was handed on before the end is still written.
                if (queue_.empty()) return;
                queued = std::move(queue_.front());
                queue_.pop_front();
                // busy_ is set in the same locked step that pops the job, so waitIdle never sees
                // an empty queue while a write is still pending.
                busy_ = true;
            }
            // The write and the hand-back run without the lock, so add and waitIdle are not held
            // up by a slow disk.
            handBack(queued, written(queued.job));
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    pid_t owner_ = 0;  // the process the thread runs in
    std::unique_ptr<std::thread> thread_;
};

Writer& writer() {
    // Built on first use; at exit its destructor joins the thread after the queue has been
    // written.
    static Writer w;
    return w;
}

}  // namespace

std::string reportStamp() {
    const LocalTimeFields f = clock::localNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute, f.second);
    return text;
}

bool writeReportLine(const std::filesystem::path& hostReport, const std::string& stamp,
                     const std::string& line, bool append) {
    if (hostReport.empty()) return true;
    const UniqueFd out = safeopen::forWriting(hostReport, O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
    // False only when the open was refused because a symbolic link stands in the file's place;
    // writeExport turns that into reportRefused.
    if (!out) return !safeopen::isLinkRefusal(errno);
    (void)writeAll(out.get(), cp1252::fromUtf8(stamp + " " + logtext::visible(line)) + "\r\n");
    return true;
}

ExportOutcome writeExport(const SpreadExport& job) {
    ExportOutcome outcome;
    outcome.status = xls::writeWorkbook(job.hostFile, job.sheet);
    const std::string line =
        "Export " + job.file + ": " + (outcome.status.ok() ? std::string("done") : outcome.status.reason);
    if (!writeReportLine(job.hostReport, job.stamp, line, false)) outcome.reportRefused = job.report;
    return outcome;
}

void exportLater(SpreadExport job, std::function<void(const ExportOutcome&)> done) {
    writer().add({std::move(job), std::move(done), nullptr});
}

ExportOutcome exportNow(SpreadExport job) {
    auto waiter = std::make_shared<std::promise<ExportOutcome>>();
    std::future<ExportOutcome> outcome = waiter->get_future();
    writer().add({std::move(job), nullptr, waiter});
    return outcome.get();
}

bool waitExports(int ms) { return writer().waitIdle(ms); }

}  // namespace platform::forms
