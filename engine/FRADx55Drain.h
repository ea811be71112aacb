// The player's message file: the walk that reads and deletes a station's records in key
// order, shared by the start-up replay and the five-minute drain.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "btrieve/Records.h"

namespace FRADx55 {

// What a walk does with each record: its log line, written before any delete, and (for the
// replay) the hand-on once the record is gone from the file.
struct WalkActions {
    std::function<void(const EnregFRADx55&)> logged;
    std::function<void(const EnregFRADx55&)> deleted;
};
enum class WalkEnd { Done, LogRefused };

// Walks station n's file in key order from the low key until end of file, a read failure
// (reported once), a key above the high key, the abort flag or a stop, in slices of a few
// milliseconds of reads: each record of a slice is logged, then the walk waits, while events
// run, for those lines to be durably in the day's file, and only then deletes the slice's records
// one by one. A log that does not make them durable leaves them all in the file for the next
// drain (LogRefused). A failed delete ends the walk with one "Err:" line, so a record that cannot
// be deleted is never taken again and again. A lock another program keeps for more than a few
// seconds, or a stop signal, ends the walk without a report: the records stay for the next drain.
WalkEnd StationWalk(int16_t noBase, int16_t station, const std::string& caller, const bool& abandon,
                    const WalkActions& actions);

// The record's line, the drain's and the replay's alike: "UDP: Data FRADx55 read: " and the rest.
void logRecord(int16_t station, const EnregFRADx55& enreg);

// The message text, trimmed; the nature as stored, trailing blanks kept.
std::string Texte(const EnregFRADx55& enreg);
std::string Nature(const EnregFRADx55& enreg);
// The replay hands a text on unless it is an RDS text ("<RDS:RT>", "<RDS:PS>", any case).
bool needsReplay(const std::string& textValue);

}  // namespace FRADx55

// Frm_MainBis.UDPDataArrival_10_Check_FRADx55: the five-minute drain; records are only logged,
// so a record is deleted only once its line is durably in the day's file. While the log takes no lines
// the records stay for a later drain, and the first drain that finds the log taking lines again
// says in one line that the drains waited.
void UDPDataArrival_10_Check_FRADx55(int16_t noBase, int16_t, bool& wasFound);
