// The walk over a station's player message file, and the five-minute drain that logs each record.
#include "engine/FRADx55Drain.h"

#include <utility>
#include <vector>

#include "btrieve/Catalogue.h"
#include "btrieve/ErrorReport.h"
#include "btrieve/OpenClose.h"
#include "btrieve/Operation.h"
#include "btrieve/Records.h"
#include "engine/DurableWait.h"
#include "engine/EngineState.h"
#include "engine/ErrorTrap.h"
#include "engine/EventPass.h"
#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/LogText.h"
#include "platform/ScopedFlag.h"
#include "platform/btrcall/Btrcall.h"

namespace FRADx55 {
namespace {

constexpr size_t kKeyLength = 16;
const std::string kLowKey(kKeyLength, '\0');
const std::string kHighKey(kKeyLength, '\xFF');
// Reads of one slice: with its deletes and the sync, 10 to 20 ms between two event passes.
constexpr uint64_t kSliceReadMs = 5;

// A lock held past the operation's patience has been logged by it in one line, and the records
// stay for the next drain; a stop under way ends the walk unreported.
bool endsQuietly() { return Lib_Data_BTrieve::isLockStatus(PbIBtrStatus) || PbBArretSignale; }

void call(int16_t noBase, int16_t station, int16_t op, const std::string& key, const std::string& caller) {
    PbIBtrOp = op;
    PbSBtrKey = key;
    PbIBtrKeyNum = 0;
    PbIBtrFile = kFileFRADx55;
    Lib_Data_BTrieve::BTRieve(noBase, PbIBtrOp, PbSBtrKey, PbIBtrKeyNum, PbIBtrFile, station, caller);
}

// The key right after this one in key order, or none after the highest.
bool advance(std::string& key) {
    for (size_t i = key.size(); i-- > 0;) {
        if (static_cast<unsigned char>(key[i]) != 0xFF) {
            ++key[i];
            key.resize(kKeyLength, '\0');
            return true;
        }
        key.resize(i);
    }
    return false;
}

void reportRead(int16_t noBase, int16_t station, const std::string& caller) {
    if (endsQuietly()) return;
    // A file that is not open has been reported by the call itself.
    if (Lib_Data_BTrieve::OpenFile(noBase, kFileFRADx55, station))
        Lib_Data_BTrieve_2::ErreurBTrieve(noBase, kFileFRADx55, PbSBtrKey, caller, false, false);
}

struct Slice {
    std::vector<std::pair<std::string, EnregFRADx55>> records;
    bool last = false;  // the walk ends after it
};

// Records in key order from `from` on for a few milliseconds, each logged; `from` moves past them.
Slice readSlice(int16_t noBase, int16_t station, const std::string& caller, const bool& abandon,
                std::string& from, const WalkActions& actions) {
    Slice slice;
    const uint64_t until = platform::clock::tick64() + kSliceReadMs;
    while (!(slice.last = abandon || Abandon || PbBArretSignale)) {
        call(noBase, station, platform::btrcall::OpGetGreaterOrEqual, from, caller);
        if (PbIBtrStatus != platform::btrcall::StatusOk) {
            if (PbIBtrStatus != platform::btrcall::StatusEndOfFile) reportRead(noBase, station, caller);
            slice.last = true;
            break;
        }
        const std::string key = PbSBtrKey.substr(0, kKeyLength);
        if (key.compare(kHighKey) > 0) {
            slice.last = true;
            break;
        }
        slice.records.emplace_back(key, PbTFRADx55);
        actions.logged(slice.records.back().second);
        from = key;
        if (!advance(from)) {
            slice.last = true;
            break;
        }
        if (platform::clock::tick64() >= until) break;
    }
    return slice;
}

// The slice's records deleted in order, each found again by its key, with events let run as
// often as between two slices; false when the walk ends.
bool deleteSlice(int16_t noBase, int16_t station, const std::string& caller, const Slice& slice,
                 const WalkActions& actions) {
    uint64_t until = platform::clock::tick64() + kSliceReadMs;
    for (const auto& [key, enreg] : slice.records) {
        if (platform::clock::tick64() >= until) {
            if (!engine::passEvents(0)) return false;
            until = platform::clock::tick64() + kSliceReadMs;
        }
        call(noBase, station, platform::btrcall::OpGetEqual, key, caller);
        if (PbIBtrStatus == platform::btrcall::StatusKeyNotFound) continue;  // gone meanwhile
        if (PbIBtrStatus != platform::btrcall::StatusOk) {
            reportRead(noBase, station, caller);
            return false;
        }
        call(noBase, station, platform::btrcall::OpDelete, key, caller);
        if (PbIBtrStatus != platform::btrcall::StatusOk) {
            if (endsQuietly()) return false;
            Lib_Data_BTrieve_2::ErreurBTrieve(noBase, kFileFRADx55, PbSBtrKey, "", false, false);
            // The record stays; reading on would take it again and again.
            Lib_Public::TraceLog(station - 1, -1, -1,
                                 "Err: FRADx55: Delete failed (status " + std::to_string(PbIBtrStatus) +
                                     "): walk of station " + std::to_string(station) +
                                     " ended |Sub: " + caller);
            return false;
        }
        if (actions.deleted) actions.deleted(enreg);
    }
    return true;
}

}  // namespace

std::string Texte(const EnregFRADx55& enreg) { return Lib_Data_BTrieve::MessageText(enreg); }
std::string Nature(const EnregFRADx55& enreg) {
    return platform::cp1252::toUtf8(std::string(enreg.Nature, sizeof enreg.Nature));
}

bool needsReplay(const std::string& textValue) {
    return VBA::InStr(1, textValue, "<RDS:RT>", true) == 0 && VBA::InStr(1, textValue, "<RDS:PS>", true) == 0;
}

void logRecord(int16_t station, const EnregFRADx55& enreg) {
    const std::string textValue = VBA::Trim(Texte(enreg));
    std::string emptyValue;
    const std::string tag = Lib_Public::ExtraireBalise(textValue, "<CurrNature:", emptyValue);
    Lib_Public::TraceLog(int16_t(station - 1), -1, -1,
                         "UDP: Data FRADx55 read: " + platform::logtext::visible(textValue) +
                             " |Nature: " + platform::logtext::visible(Nature(enreg)) +
                             " |CurrNature: " + platform::logtext::visible(tag));
}

WalkEnd StationWalk(int16_t noBase, int16_t station, const std::string& caller, const bool& abandon,
                    const WalkActions& actions) {
    std::string from = kLowKey;
    for (;;) {
        const dailylog::LineMark mark = dailylog::nextLine();
        const Slice slice = readSlice(noBase, station, caller, abandon, from, actions);
        if (slice.records.empty()) return WalkEnd::Done;
        // The lines are the records' only trace: the records go once the lines are durable.
        if (!engine::waitDurable(dailylog::requestDurable(mark, caller), abandon))
            return abandon || Abandon || PbBArretSignale ? WalkEnd::Done : WalkEnd::LogRefused;
        if (!deleteSlice(noBase, station, caller, slice, actions) || slice.last) return WalkEnd::Done;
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
    const bool never = false;
    if (!engine::waitDurable(dailylog::requestDurable(dailylog::nextLine(), caller), never,
                             engine::WhileHeld::GiveUp) ||
        !dailylog::takesMore()) {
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
    // Held across every slice and lowered on every way out: a drain that failed must not stop all
    // the later ones, and none starts while this one lets events run.
    const platform::ScopedFlag walker(PbBCheckFRADx55EnCours);
    markDrainStart();
    if (!logTakesLines(caller)) return;
    const bool never = false;
    bool waiting = false;
    for (int16_t station = 1; station <= PbINbStations && !waiting; ++station) {
        // A failure is reported under the drain's name and ends this station's walk only.
        engine::Trap(caller, [&] {
            const FRADx55::WalkActions stationActions{[&](const EnregFRADx55& enreg) {
                                                          wasFound = true;
                                                          FRADx55::logRecord(station, enreg);
                                                      },
                                                      {}};
            if (FRADx55::StationWalk(noBase, station, caller, never, stationActions) ==
                FRADx55::WalkEnd::LogRefused) {
                noteDrainWaited();
                waiting = true;
            }
        });
    }
}
