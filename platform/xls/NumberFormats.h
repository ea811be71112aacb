// The texts a spreadsheet shows for figures under their number formats: dates, times,
// percentages, booleans written as formats, decimals and groups, without the process locale.
#pragma once

#include <cstdint>
#include <string>

#include "platform/xls/CellTexts.h"

namespace platform::xls::numberformats {

// The code of a built-in format (the indexes a workbook may use without a FORMAT record of its
// own); empty for General and for indexes it does not know.
std::string builtIn(uint16_t index);

// The figure as the format shows it: sections for positive, negative and zero figures, quoted
// and escaped texts, dates and times (1900 or 1904 date system) with month and day names in the
// writer's language, elapsed hours, percentages, decimals, thousands groups, exponents. Decimal
// point and group comma stay as the code writes them, as for General figures. An empty code, a
// General section, fractions and what it cannot read give the General text.
std::string render(double value, const std::string& code, celltexts::Language language, bool dates1904);

}  // namespace platform::xls::numberformats
