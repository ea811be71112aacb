// The flush's work with the log's writer: a job handed on, its end taken back on this thread,
// and the asks that lines be made durable.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QCoreApplication>

#include "foundation/DailyLog.h"
#include "foundation/DailyLogState.h"
#include "foundation/DailyLogWriter.h"
#include "foundation/ErrorReporter.h"
#include "foundation/FilesAndFolders.h"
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
    const fs::path& of(const std::string& fileName, bool resolveAgain) {
        if (resolveAgain || !same(fileName)) {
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

fs::path hostPathOf(const std::string& fileName, bool resolveAgain) {
    static HostName host;
    return host.of(fileName, resolveAgain);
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

// Hands the list's lines to the writer, after the header and the line for what its bounds let
// go; the writer's end of the job comes back to the next flush, which the writer asks for.
void startJob(JobUnderWay underWay, bool resolveAgain) {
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
    writer::Job& job = underWay.job;
    job.file = hostPathOf(underWay.fileName, resolveAgain);
    if (underWay.lost.empty()) underWay.lost = list.takeLost();
    job.lossLine = underWay.lost.empty() ? std::string()
                                         : stampedLine(logbuffers::lossText(underWay.lost, s.lossReason));
    job.lostBefore = underWay.lost;
    if (job.fitWhenFull) job.stamp = stampedLine({});
    if (job.lines.empty()) job.lines = list.takeAll();
    underWay.asks = s.asks;
    job.durable = underWay.tracksDurability && s.asks > s.asksDurable;
    writer::Job handed = std::move(job);
    s.flushWaits = false;
    s.underWay = std::move(underWay);
    writer::start(std::move(handed));
}

// What the writer's last job settles: lines it could not write go back to the front of the list
// for a try a second later, reported once.
void collectFinishedJob() {
    State& s = state();
    if (!s.underWay || writer::busy()) return;
    std::optional<writer::Result> result = writer::take();
    if (!result) return;
    JobUnderWay underWay = std::move(*s.underWay);
    s.underWay.reset();
    const sink::Outcome& outcome = result->outcome;
    if (outcome.error == ENOENT && !underWay.folderMade) {
        // The folder may have been deleted while the program runs: make it again, write again.
        Lib_Systeme::VerificationEtCreationRepertoire(PbSDossierLog, false);
        underWay.folderMade = true;
        underWay.job = std::move(result->job);
        startJob(std::move(underWay), true);
        return;
    }
    const bool asked = result->job.durable;
    if (outcome.error != 0) {
        underWay.list->putBack(std::move(result->job.lines));
        underWay.list->addLost(underWay.lost);
        s.failedFile = underWay.fileName;
        s.retryAt = platform::clock::tick64() + kRetryMs;
        if (underWay.tracksDurability) s.asksRefused = s.asks;
        reportFailure(underWay, sink::failureOf(outcome));
        return;
    }
    if (!underWay.headerDay.empty()) s.headerDay = underWay.headerDay;
    s.lossReason.clear();
    s.outage.wrote();
    s.failedFile.clear();
    if (result->durable && underWay.tracksDurability) {
        s.asksDurable = std::max(s.asksDurable, underWay.asks);
        if (asked) s.takesMore = result->takesMore;
    } else if (asked) {
        s.asksRefused = std::max(s.asksRefused, underWay.asks);
        reportFailure(underWay, sink::failureOf({.error = result->durableError}));
    }
}

LineMark nextLine() { return logbuffers::fileBuffer().appended(); }

Ticket requestDurable(LineMark from, const std::string& caller) {
    const bool noFolder = PbSDossierLog.find_first_not_of(' ') == std::string::npos;
    if (!PbBFrmSetupChargee || noFolder) return {from, 0, true};
    const Ticket ticket{from, ++state().asks, false};
    Lib_Public::TraceLogForce(caller);
    return ticket;
}

Durability durability(const Ticket& ticket) {
    const State& s = state();
    if (ticket.refused || logbuffers::fileBuffer().droppedThrough() > ticket.from) return Durability::Refused;
    if (s.asksDurable >= ticket.ask) return Durability::Durable;
    if (s.asksRefused >= ticket.ask) return Durability::Refused;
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
        // for it, the waiting lines handed on.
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
    waitWritten(kLastLinesMs);
}

}  // namespace dailylog
