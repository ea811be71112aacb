// The log mail's copy names: made from a moment, and read back for the purge.
#include "foundation/LogMailCopy.h"

#include <algorithm>
#include <cctype>

#include "foundation/Conversions.h"
#include "foundation/RunState.h"

namespace logmailcopy {
namespace {

// pathFor builds names with this prefix, and dayOf recognises them by it.
constexpr std::string_view kPrefix = "Relaytone_";

bool digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The prefix is compared byte by byte, ignoring letter case.
bool samePrefix(std::string_view name) {
    return name.size() >= kPrefix.size() &&
           std::equal(kPrefix.begin(), kPrefix.end(), name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

std::string pathFor(platform::LocalClockTime moment) {
    // PbSDossierLog is joined with nothing between, so the folder must already end with its
    // separator.
    return PbSDossierLog + std::string(kPrefix) + Lib_Public::Date2StringEx(moment, "yyyyMMdd_hh") + ".Log";
}

std::string dayOf(std::string_view name) {
    if (!samePrefix(name)) return {};
    const std::string_view stamp = name.substr(kPrefix.size());  // "YYYYMMDD_HH"
    // Only an exact 11-character stamp of 8 digits, '_' and 2 digits passes, checked for shape,
    // not as a calendar value: "relaytone_12345678_99" gives "12345678".
    if (stamp.size() != 11 || stamp[8] != '_' || !digits(stamp.substr(0, 8)) || !digits(stamp.substr(9)))
        return {};
    return std::string(stamp.substr(0, 8));
}

}  // namespace logmailcopy
