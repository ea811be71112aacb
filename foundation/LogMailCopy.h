// The names of the day's log copies made for the log mail: "Relaytone_YYYYMMDD_HH.Log".
#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace logmailcopy {

// The copy of that moment's date and hour in the log folder (a Windows path).
std::string pathFor(platform::LocalClockTime moment);

// The "YYYYMMDD" of a copy's name given without its extension (letter case aside), or empty
// when the name is not a copy's: the purge keeps such copies only as long as the day's logs.
std::string dayOf(std::string_view name);

}  // namespace logmailcopy
