// The flush's work with the log's writer: a job handed on, its end taken back on this thread,
// and the asks that lines be made durable.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QCoreApplication>
#include <QTimer>

#include "foundation/DailyLog.h"
#include "foundation/DailyLogState.h"
#include "foundation/DailyLogWriter.h"
#include "foundation/ErrorReporter.h"
#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "platform/Clock.h"
#include "platform/ScopedFlag.h"
#include "platform/WinPath.h"

namespace dailylog {
namespace {
namespace fs = std::filesystem;

const std::string kCaller = "Lib_Public:TraceLogForce";
// A file that refused a write is tried again after this long, not for every new line.
constexpr uint64_t kRetryMs = 1000;

// The host path of a log file, resolved again when the name or the drive mapping changes.
class HostName {
public:
    const fs::path& of(const std::string& fileName) {
        if (!same(fileName)) {
            name_ = fileName;
            driveC_ = text(std::getenv("AL3_DRIVE_C"));
            home_ = text(std::getenv("HOME"));
            drives_ = text(std::getenv("AL3_DRIVES"));
            host_ = platform::winpath::toHost(fileName);
            if (host_.empty()) name_.clear();
        }
        return host_;
    }

private:
    static std::string text(const char* value) { return value ? value : ""; }
    static bool equal(const std::string& kept, const char* value) {
        return std::strcmp(kept.c_str(), value ? value : "") == 0;
    }
    bool same(const std::string& fileName) const {
        return !name_.empty() && name_ == fileName && equal(driveC_, std::getenv("AL3_DRIVE_C")) &&
               equal(home_, std::getenv("HOME")) && equal(drives_, std::getenv("AL3_DRIVES"));
    }

    std::string name_, driveC_, home_, drives_;
    fs::path host_;
};

fs::path hostPathOf(const std::string& fileName) {
    static HostName host;
    return host.of(fileName);
}

void reportFailure(const JobUnderWay& underWay, const sink::Failure& failure) {
    State& s = state();
    s.lossReason = failure.description;
    if (!s.outage.failed(platform::clock::tick64())) return;
    DerniereErreur = {failure.number, 0, failure.description + " (" + underWay.fileName + ")",
                      "AL3_Relaytone"};
    Lib_Public::GestionDesErreurs(underWay.caller.empty() ? kCaller : underWay.caller + ">" + kCaller);
}

}  // namespace

// Hands the oldest lines of one day to the writer, after the header and the line for what the
// bounds let go; the writer's end of the job comes back to the next flush, which it asks for.
void startJob(JobUnderWay underWay, std::string header) {
    static const bool hooked = [] {
        writer::setFinishedHook([] {
            if (QCoreApplication* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application, [] { Lib_Public::TraceLogForce(kCaller); }, Qt::QueuedConnection);
        });
        return true;
    }();
    (void)hooked;
    State& s = state();
    logbuffers::LogList& list = *underWay.list;
    underWay.lost = list.takeLost();
    underWay.first = list.frontNumber();
    underWay.day = list.frontDay();
    underWay.durableAsked = underWay.tracksDurability && durableWaits();
    underWay.asks = s.asks;
    writer::Job job;
    job.file = hostPathOf(underWay.fileName);
    job.header = std::move(header);
    job.lossLine = underWay.lost.empty() ? std::string()
                                         : stampedLine(logbuffers::lossText(underWay.lost, s.lossReason));
    job.lines = list.takeFront(list.frontDayLines());
    job.durable = underWay.durableAsked;
    underWay.lines = job.lines.size();
    if (!job.lines.empty()) {
        underWay.firstStamp = logbuffers::stampOf(job.lines.front());
        underWay.lastStamp = logbuffers::stampOf(job.lines.back());
    }
    // Lines of a later day go in the next job, as soon as this one ends.
    s.flushWaits = !list.empty();
    s.underWay = std::move(underWay);
    writer::start(std::move(job));
}

// What the writer's last job settles: the lines it could not write go back to the front of the
// list, tried again a second later; a refusal is reported once.
void collectFinishedJob() {
    State& s = state();
    if (!s.underWay || writer::busy()) return;
    std::optional<writer::Result> result = writer::take();
    if (!result) return;
    const JobUnderWay underWay = std::move(*s.underWay);
    s.underWay.reset();
    underWay.list->putBack(std::move(result->unwritten), underWay.day);
    if (result->headerWritten) {
        if (!underWay.headerDay.empty()) s.headerDay = underWay.headerDay;
    } else {
        underWay.list->addLost(underWay.lost);
    }
    if (underWay.tracksDurability && result->durable) {
        s.durableThrough = std::max(s.durableThrough, underWay.first + result->written);
        if (underWay.durableAsked) {
            s.asksSynced = std::max(s.asksSynced, underWay.asks);
            s.takesMore = result->takesMore;
        }
    }
    const int refusal = result->outcome.error != 0 ? result->outcome.error
                        : underWay.durableAsked    ? result->durableError
                                                   : 0;
    if (refusal != 0) {
        ++s.refusals;
        s.failedFile = underWay.fileName;
        s.retryAt = platform::clock::tick64() + kRetryMs;
        reportFailure(
            underWay,
            sink::failureOf(result->outcome.error != 0 ? result->outcome : sink::Outcome{.error = refusal}));
        armRetry();
        return;
    }
    s.lossReason.clear();
    s.outage.wrote();
    s.failedFile.clear();
}

void armRetry() {
    State& s = state();
    QCoreApplication* application = QCoreApplication::instance();
    if (s.retryArmed || !application) return;
    s.retryArmed = true;
    const uint64_t now = platform::clock::tick64();
    const uint64_t wait = std::clamp<uint64_t>(s.retryAt > now ? s.retryAt - now : 0, 10, kRetryMs);
    QTimer::singleShot(std::chrono::milliseconds(wait), application, [] {
        state().retryArmed = false;
        Lib_Public::TraceLogForce(kCaller);
    });
}

bool durableWaits() {
    const State& s = state();
    return s.asks > s.asksSynced || s.askedThrough > s.durableThrough;
}

LineMark nextLine() { return logbuffers::fileBuffer().appended(); }

Ticket requestDurable(LineMark from, const std::string& caller) {
    const bool noFolder = PbSDossierLog.find_first_not_of(' ') == std::string::npos;
    if (!PbBFrmSetupChargee || noFolder) return {.from = from, .refused = true};
    State& s = state();
    const Ticket ticket{.from = from, .upTo = nextLine(), .ask = ++s.asks, .refusalsBefore = s.refusals};
    s.askedThrough = std::max(s.askedThrough, ticket.upTo);
    Lib_Public::TraceLogForce(caller);
    return ticket;
}

Durability durability(const Ticket& ticket) {
    const State& s = state();
    if (ticket.refused || logbuffers::fileBuffer().droppedThrough() > ticket.from) return Durability::Refused;
    if (s.durableThrough >= ticket.upTo && s.asksSynced >= ticket.ask) return Durability::Durable;
    if (s.refusals > ticket.refusalsBefore) return Durability::Held;
    return Durability::Pending;
}

bool takesMore() { return state().takesMore; }

bool waitWritten(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (state().underWay) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !writer::waitIdle(int(left.count()))) return false;
        // What the writer's end asks of the next event: its result taken and, when a flush waited
        // for it (or lines of a later day did), the waiting lines handed on.
        if (state().flushWaits) {
            Lib_Public::TraceLogForce(kCaller);
        } else {
            const platform::ScopedFlag flushing(state().flushGuard);
            collectFinishedJob();
        }
    }
    return logbuffers::fileBuffer().empty();
}

void writeLastLines(const std::string& caller) {
    Lib_Public::TraceLogForce(caller);
    if (!waitWritten(kLastLinesMs)) noteLinesLeft();
}

}  // namespace dailylog
