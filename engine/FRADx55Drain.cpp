// The walk over a station's player message file, and the five-minute drain that logs each record.
#include "engine/FRADx55Drain.h"

#include "btrieve/Catalogue.h"
#include "btrieve/ErrorReport.h"
#include "btrieve/OpenClose.h"
#include "btrieve/Operation.h"
#include "btrieve/Records.h"
#include "engine/EngineState.h"
#include "engine/ErrorTrap.h"
#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "platform/LogText.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "platform/Cp1252.h"
#include "platform/ScopedFlag.h"
#include "platform/btrcall/Btrcall.h"

namespace FRADx55 {
namespace {

const std::string kLowKey(16, '\0');
const std::string kHighKey(16, '\xFF');

// A lock held past the operation's patience has been logged by it in one line, and the records
// stay for the next drain; a stop under way ends the walk unreported.
bool endsQuietly() { return Lib_Data_BTrieve::isLockStatus(PbIBtrStatus) || PbBArretSignale; }

}  // namespace

std::string Texte(const EnregFRADx55& enreg) { return Lib_Data_BTrieve::MessageText(enreg); }
std::string Nature(const EnregFRADx55& enreg) {
    return platform::cp1252::toUtf8(std::string(enreg.Nature, sizeof enreg.Nature));
}

bool needsReplay(const std::string& textValue) {
    return VBA::InStr(1, textValue, "<RDS:RT>", true) == 0 && VBA::InStr(1, textValue, "<RDS:PS>", true) == 0;
}

void StationWalk(int16_t noBase, int16_t station, const std::string& caller, const bool& abandon,
                 Moment moment, const std::function<bool(const EnregFRADx55&)>& action) {
    while (!abandon && !Abandon && !PbBArretSignale) {
        PbIBtrOp = platform::btrcall::OpGetGreaterOrEqual;
        PbSBtrKey = kLowKey;
        PbIBtrKeyNum = 0;
        PbIBtrFile = kFileFRADx55;
        Lib_Data_BTrieve::BTRieve(noBase, PbIBtrOp, PbSBtrKey, PbIBtrKeyNum, PbIBtrFile, station, caller);
        if (PbIBtrStatus == platform::btrcall::StatusEndOfFile) return;
        if (PbIBtrStatus != platform::btrcall::StatusOk) {
            if (endsQuietly()) return;
            // A file that is not open has been reported by the call itself.
            if (Lib_Data_BTrieve::OpenFile(noBase, kFileFRADx55, station))
                Lib_Data_BTrieve_2::ErreurBTrieve(noBase, kFileFRADx55, PbSBtrKey, caller, false, false);
            return;
        }
        if (PbSBtrKey.compare(kHighKey) > 0) return;
        const EnregFRADx55 enreg = PbTFRADx55;
        if (moment == Moment::BeforeDelete && !action(enreg)) return;
        PbIBtrOp = platform::btrcall::OpDelete;
        Lib_Data_BTrieve::BTRieve(noBase, PbIBtrOp, PbSBtrKey, PbIBtrKeyNum, PbIBtrFile, station, caller);
        if (PbIBtrStatus != platform::btrcall::StatusOk) {
            if (endsQuietly()) return;
            Lib_Data_BTrieve_2::ErreurBTrieve(noBase, kFileFRADx55, PbSBtrKey, "", false, false);
            // The record stays; reading on would take it again and again.
            Lib_Public::TraceLog(station - 1, -1, -1,
                                 "Err: FRADx55: Delete failed (status " + std::to_string(PbIBtrStatus) +
                                     "): walk of station " + std::to_string(station) +
                                     " ended |Sub: " + caller);
            return;
        }
        if (moment == Moment::AfterDelete && !action(enreg)) return;
    }
}

}  // namespace FRADx55

namespace {

void noteDrainWaited() {
    if (fradx55DrainsWaited++ == 0) fradx55WaitedSince = platform::clock::now();
}

// The drain hands its records on through the log alone: whether the log takes lines now. The
// first drain that finds it so after drains that waited says so.
bool logTakesLines(const std::string& caller) {
    if (!dailylog::linesReachedFile(caller)) {
        noteDrainWaited();
        return false;
    }
    if (fradx55DrainsWaited > 0) {
        Lib_Public::TraceLog(-1, -1, -1,
                             "Warning: FRADx55: The log took no lines from " +
                                 Lib_Email::generalDate(fradx55WaitedSince) + ": " +
                                 std::to_string(fradx55DrainsWaited) +
                                 " drain(s) left their records in the files |Sub: " + caller);
        fradx55DrainsWaited = 0;
    }
    return true;
}

}  // namespace

void UDPDataArrival_10_Check_FRADx55(int16_t noBase, int16_t, bool& wasFound) {
    const std::string caller = "Frm_MainBis:UDPDataArrival_10_Check_FRADx55";
    wasFound = false;
    if (!PbBFRADx55Ouvert) {
        Lib_Public::TraceLog(-1, -1, -1, "Err: UDP: FRADx55 not open");
        return;
    }
    if (PbBCheckFRADx55EnCours) return;
    // Cleared on every way out: a drain that failed must not stop all the later ones.
    const platform::ScopedFlag walker(PbBCheckFRADx55EnCours);
    markDrainStart();
    if (!logTakesLines(caller)) return;
    const bool never = false;
    bool waiting = false;
    for (int16_t station = 1; station <= PbINbStations && !waiting; ++station) {
        // A failure is reported under the drain's name and ends this station's walk only.
        engine::Trap(caller, [&] {
            FRADx55::StationWalk(
                noBase, station, caller, never, FRADx55::Moment::BeforeDelete,
                [&](const EnregFRADx55& enreg) {
                    wasFound = true;
                    const std::string textValue = VBA::Trim(FRADx55::Texte(enreg));
                    std::string emptyValue;
                    const std::string tag = Lib_Public::ExtraireBalise(textValue, "<CurrNature:", emptyValue);
                    Lib_Public::TraceLog(int16_t(station - 1), -1, -1,
                                         "UDP: Data FRADx55 read: " + platform::logtext::visible(textValue) +
                                             " |Nature: " + platform::logtext::visible(FRADx55::Nature(enreg)) +
                                             " |CurrNature: " + platform::logtext::visible(tag));
                    // The line is the record's only hand-on: deleted once it is in the file.
                    if (dailylog::linesReachedFile(caller)) return true;
                    noteDrainWaited();
                    waiting = true;
                    return false;
                });
        });
    }
}
