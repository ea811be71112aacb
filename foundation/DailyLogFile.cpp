// Flushing the file buffer towards the day's file: day header, reboot advice, a file that
// refused lines tried again a second later, purge.
#include <array>
#include <chrono>
#include <filesystem>

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/DailyLogPurge.h"
#include "foundation/DailyLogSink.h"
#include "foundation/DailyLogState.h"
#include "foundation/DailyLogWriter.h"
#include "foundation/ErrorReporter.h"
#include "foundation/LogBuffers.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/Timing.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/ScopedFlag.h"
#include "platform/WinPath.h"

namespace dailylog {

State& state() {
    static State s;
    return s;
}

void resetDailyLog() {
    // The writer's file is touched only while it is idle.
    const bool idle = writer::waitIdle(10000);
    (void)purge::waitIdle(10000);
    (void)purge::takeLines();
    (void)sink::takeNotes();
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

// Log files and log-mail copies dated more than 45 days ago go; other names stay.
void purgeOldFiles() {
    const std::filesystem::path folder = platform::winpath::toHost(PbSDossierLog);
    if (folder.empty()) return;
    dailylog::purge::start(folder, PbSDossierLog, D2S(platform::clock::now() - std::chrono::days(45)));
}

// What the log's workers found on their own threads becomes lines here.
void logWorkersLines() {
    for (const std::string& line : dailylog::purge::takeLines())
        TraceLog(-1, -1, -1, line, false, -1, nullptr, false);
    for (const std::string& line : dailylog::sink::takeNotes())
        TraceLog(-1, -1, -1, line, true, -1, nullptr, false);
}

void purgeOnceADay(platform::LocalClockTime now) {
    dailylog::State& state = dailylog::state();
    const std::string& today = textsOf(now).shown;
    if (today == state.purgeDay) return;
    purgeOldFiles();
    state.purgeDay = today;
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
    dailylog::collectFinishedJob();
    logWorkersLines();

    const platform::LocalClockTime now = platform::clock::now();
    if (state.failedFile.empty())
        list.dateUnheldLines(logbuffers::dayOf(now));
    else
        list.holdWaitingLines();
    // The oldest waiting line's day: a line held across midnight goes into the file of its day.
    const platform::LocalClockTime lineDay{std::chrono::days(list.frontDay())};
    const DayTexts& logDay = textsOf(lineDay - std::chrono::days(yesterday ? 1 : 0));
    const bool syncWaits = &list == &logbuffers::fileBuffer() && dailylog::durableWaits();
    // Nothing goes to a file, least of all one in the working folder, before the folder is known.
    if ((list.empty() && logDay.shown == state.headerDay && !syncWaits) || blank(PbSDossierLog)) return;
    // The lines wait in the list for the end of the job under way, which writes again (a job
    // that ended since is taken back at the next flush, never passed over).
    if (state.underWay) {
        state.flushWaits = true;
        return;
    }

    if (blank(name)) name = logDay.name;
    const std::string& fileName = fileNameOf(name);
    if (fileName == state.failedFile && platform::clock::tick64() < state.retryAt) {
        dailylog::armRetry();
        purgeOnceADay(now);
        return;
    }
    const std::string day = logDay.shown;
    const bool headerDue = day != state.headerDay;
    std::string header;
    if (headerDue) {
        if (state.headerDay.empty()) dailylog::tellLinesLeftByLastRun();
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
    dailylog::startJob(std::move(underWay), std::move(header));
    purgeOnceADay(now);
}

}  // namespace Lib_Public
