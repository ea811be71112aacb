// Writing the file buffer to the day's file: day header, reboot advice, a disk that was full, purge.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QCoreApplication>

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/DailyLogSink.h"
#include "foundation/DailyLogState.h"
#include "foundation/DailyLogWriter.h"
#include "foundation/ErrorReporter.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/LogBuffers.h"
#include "foundation/LogMailCopy.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/Timing.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/ScopedFlag.h"
#include "platform/VbErrors.h"
#include "platform/WinPath.h"

namespace dailylog {

State& state() {
    static State s;
    return s;
}

void resetDailyLog() {
    // The writer's file is touched only while it is idle.
    const bool idle = writer::waitIdle(10000);
    (void)writer::take();
    state() = {};
    logbuffers::earlyBuffer() = {};
    logbuffers::fileBuffer() = {};
    if (idle) {
        sink::closeFile();
        sink::setSpaceQuery({});
    }
}

}  // namespace dailylog

namespace Lib_Public {
namespace {
namespace fs = std::filesystem;

const std::string kCaller = "Lib_Public:TraceLogForce";
// A file that refused a write is tried again after this long, not for every new line.
constexpr uint64_t kRetryMs = 1000;

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The texts of one day, made again only when the day or the date format changes.
struct DayTexts {
    int64_t day = -1;
    std::string format;
    std::string shown;  // in PbSFormatDate
    std::string name;   // "YYYYMMDD"
};

const DayTexts& textsOf(platform::LocalClockTime date) {
    // Today's and, for a flush dated a day back, yesterday's: two days in a row never share a slot.
    static std::array<DayTexts, 2> kept;
    const int64_t day = std::chrono::floor<std::chrono::days>(date).time_since_epoch().count();
    DayTexts& slot = kept[size_t(day & 1)];
    if (slot.day != day || slot.format != PbSFormatDate)
        slot = {day, PbSFormatDate, Date2StringEx(date, PbSFormatDate), D2S(date)};
    return slot;
}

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

const std::string& fileNameOf(const std::string& name) {
    static std::string folder, base, full;
    if (folder != PbSDossierLog || base != name) {
        folder = PbSDossierLog;
        base = name;
        full = folder + name + ".Log";
    }
    return full;
}

void adviseReboot() {
    neighbours::FrmSetupServices& settings = neighbours::FrmSetup();
    const int16_t index = settings.ComboNbJourPoste_ListIndex();
    if (index <= 0) return;
    const int64_t limit = (int64_t(index) + 1) * 7;
    const int64_t days = dailylog::UptimeDays(Lib_Systeme::GetTickCountEx());
    dailylog::State& state = dailylog::state();
    const std::string mail =
        "Reboot nécessaire du poste. Poste démarré depuis " + std::to_string(days) + " jours";
    auto advise = [&](bool& given, const std::string& line, int16_t category) {
        if (given) return;
        TraceLog(-1, -1, -1, line, true, -1, nullptr, false);
        if (settings.CheckEmail(category) == 1)
            neighbours::Frm_MainBis().EnvoiMail(false, settings.TexteEmailsAdresses(), mail, "", false);
        given = true;
    };
    if (days == limit || days == limit + 1)
        advise(state.rebootAdvised,
               "Reboot needed because computer started for more than " + std::to_string(limit) + " days", 4);
    else if (days > limit + 1)
        advise(state.rebootOverdue,
               "Reboot needed because computer started since " + std::to_string(days) + " days", 5);
}

// The date a log file's name begins with, or that of a log-mail copy; empty for other names.
std::string dayOfLogName(const std::string& name) {
    if (name.size() >= 8 &&
        std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return name.substr(0, 8);
    return logmailcopy::dayOf(name);
}

// Log files and log-mail copies dated more than 45 days ago; other names stay.
void purgeOldFiles() {
    const std::string cutOff = D2S(platform::clock::now() - std::chrono::days(45));
    const fs::path folder = platform::winpath::toHost(PbSDossierLog);
    std::error_code ec;
    if (folder.empty()) return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.size() < 4 || VBA::LCase(fileName.substr(fileName.size() - 4)) != ".log") continue;
        const std::string day = dayOfLogName(fileName.substr(0, fileName.size() - 4));
        if (day.empty() || !(day < cutOff)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        Lib_Systeme::File_Delete(PbSDossierLog + fileName, kCaller);
    }
}

void purgeOnceADay(platform::LocalClockTime now) {
    dailylog::State& state = dailylog::state();
    const std::string& today = textsOf(now).shown;
    if (today == state.purgeDay) return;
    purgeOldFiles();
    state.purgeDay = today;
}

// Hands the list's lines to the writer, after the header and the line for what its bounds let
// go; the writer's end of the job comes back to the next flush, which the writer asks for.
void startJob(dailylog::JobUnderWay underWay, bool resolveAgain) {
    static const bool hooked = [] {
        dailylog::writer::setFinishedHook([] {
            if (QCoreApplication* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application, [] { TraceLogForce(kCaller); }, Qt::QueuedConnection);
        });
        return true;
    }();
    (void)hooked;
    dailylog::State& state = dailylog::state();
    logbuffers::LogList& list = *underWay.list;
    dailylog::writer::Job& job = underWay.job;
    job.file = hostPathOf(underWay.fileName, resolveAgain);
    if (underWay.lost.empty()) underWay.lost = list.takeLost();
    job.lossLine = underWay.lost.empty()
                       ? std::string()
                       : dailylog::stampedLine(logbuffers::lossText(underWay.lost, state.lossReason));
    job.lostBefore = underWay.lost;
    if (job.fitWhenFull) job.stamp = dailylog::stampedLine({});
    if (job.lines.empty()) job.lines = list.takeAll();
    underWay.asks = state.asks;
    job.durable = underWay.tracksDurability && state.asks > state.asksDurable;
    dailylog::writer::Job handed = std::move(job);
    state.flushWaits = false;
    state.underWay = std::move(underWay);
    dailylog::writer::start(std::move(handed));
}

void reportFailure(const dailylog::JobUnderWay& underWay, const dailylog::sink::Failure& failure) {
    dailylog::State& state = dailylog::state();
    state.lossReason = failure.description;
    if (state.writeFailureReported) return;
    state.writeFailureReported = true;
    DerniereErreur = {failure.number, 0, failure.description + " (" + underWay.fileName + ")",
                      "AL3_Relaytone"};
    GestionDesErreurs(underWay.caller.empty() ? kCaller : underWay.caller + ">" + kCaller);
}

// What the writer's last job settles: lines it could not write go back to the front of the list
// for a try a second later, reported once.
void collectFinishedJob() {
    dailylog::State& state = dailylog::state();
    if (!state.underWay || dailylog::writer::busy()) return;
    std::optional<dailylog::writer::Result> result = dailylog::writer::take();
    if (!result) return;
    dailylog::JobUnderWay underWay = std::move(*state.underWay);
    state.underWay.reset();
    const dailylog::sink::Outcome& outcome = result->outcome;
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
        state.failedFile = underWay.fileName;
        state.retryAt = platform::clock::tick64() + kRetryMs;
        if (underWay.tracksDurability) state.asksRefused = state.asks;
        reportFailure(underWay, dailylog::sink::failureOf(outcome));
        return;
    }
    if (!underWay.headerDay.empty()) state.headerDay = underWay.headerDay;
    state.lossReason.clear();
    state.writeFailureReported = false;
    state.failedFile.clear();
    if (result->durable && underWay.tracksDurability) {
        state.asksDurable = std::max(state.asksDurable, underWay.asks);
        if (asked) state.takesMore = result->takesMore;
    } else if (asked) {
        state.asksRefused = std::max(state.asksRefused, underWay.asks);
        reportFailure(underWay, dailylog::sink::failureOf({.error = result->durableError}));
    }
}

}  // namespace

void TraceLogForce(const std::string& caller) {
    std::string name;
    TraceLogForce(logbuffers::fileBuffer(), name, false, caller);
}

void TraceLogForce(logbuffers::LogList& list, std::string& name, bool yesterday, const std::string& caller) {
    dailylog::State& state = dailylog::state();
    if (state.flushGuard) return;
    const platform::ScopedFlag flushing(state.flushGuard);
    collectFinishedJob();

    const platform::LocalClockTime now = platform::clock::now();
    const DayTexts& logDay = textsOf(now - std::chrono::days(yesterday ? 1 : 0));
    const bool durableWaits = &list == &logbuffers::fileBuffer() && state.asks > state.asksDurable &&
                              state.asks > state.asksRefused;
    // Nothing goes to a file, least of all one in the working folder, before the folder is known.
    if ((list.empty() && logDay.shown == state.headerDay && !durableWaits) || blank(PbSDossierLog)) return;
    // The lines wait in the list for the end of the job under way, which writes again (a job
    // that ended since is taken back at the next flush, never passed over).
    if (state.underWay) {
        state.flushWaits = true;
        return;
    }

    if (blank(name)) name = logDay.name;
    const std::string& fileName = fileNameOf(name);
    const bool retrying = fileName == state.failedFile;
    if (retrying && platform::clock::tick64() < state.retryAt) {
        purgeOnceADay(now);
        return;
    }
    const std::string day = logDay.shown;
    const bool headerDue = day != state.headerDay;
    std::string header;
    if (headerDue) {
        for (const std::string& line : dailylog::DayHeader(caller))
            header += platform::cp1252::fromUtf8(line) + "\r\n";
        adviseReboot();
    }
    dailylog::JobUnderWay underWay;
    underWay.list = &list;
    underWay.fileName = fileName;
    underWay.headerDay = headerDue ? day : std::string();
    underWay.caller = caller;
    underWay.tracksDurability = &list == &logbuffers::fileBuffer();
    underWay.job.header = std::move(header);
    underWay.job.fitWhenFull = retrying;
    startJob(std::move(underWay), false);
    purgeOnceADay(now);
}

}  // namespace Lib_Public

namespace dailylog {
namespace {

const std::string kWaitCaller = "Lib_Public:TraceLogForce";

}  // namespace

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
            Lib_Public::TraceLogForce(kWaitCaller);
        } else {
            const platform::ScopedFlag flushing(state().flushGuard);
            Lib_Public::collectFinishedJob();
        }
    }
    return logbuffers::fileBuffer().empty();
}

void writeLastLines(const std::string& caller) {
    Lib_Public::TraceLogForce(caller);
    waitWritten(kLastLinesMs);
}

}  // namespace dailylog
