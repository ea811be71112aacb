// Number format codes read token by token and applied to a figure, without the process locale.
#include "platform/xls/NumberFormats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::xls::numberformats {
namespace {

// Minute is never produced by tokensOf; renderDate sets it on a Month that stands next to hours or
// seconds.
enum class Kind {
    Literal,
    Year,
    Month,
    Minute,
    Day,
    Hour,
    Second,
    AmPm,
    Elapsed,
    Digit,
    Point,
    Comma,
    Percent,
    Exponent,
    General
};

struct Token {
    Kind kind;
    std::string text;  // a literal's text, AM/PM as written, the elapsed unit, the exponent's sign
    int width = 0;     // letters in a run (yyyy, mm, [hh]); the placeholder's character for digits
};

// Indexed by month number minus one; the French short table has its own abbreviations instead of
// names cut to three letters.
constexpr std::array<const char*, 12> kMonthsEnglish = {"January",   "February", "March",    "April",
                                                        "May",       "June",     "July",     "August",
                                                        "September", "October",  "November", "December"};
constexpr std::array<const char*, 12> kMonthsFrench = {"janvier",   "février", "mars",     "avril",
                                                       "mai",       "juin",    "juillet",  "août",
                                                       "septembre", "octobre", "novembre", "décembre"};
constexpr std::array<const char*, 12> kMonthsFrenchShort = {
    "janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
// Indexed by weekday with Sunday as 0, the order c_encoding uses.
constexpr std::array<const char*, 7> kDaysEnglish = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kDaysFrench = {"dimanche", "lundi",    "mardi", "mercredi",
                                                    "jeudi",    "vendredi", "samedi"};
constexpr std::array<const char*, 7> kDaysFrenchShort = {"dim.", "lun.", "mar.", "mer.",
                                                         "jeu.", "ven.", "sam."};

constexpr double kPastLastDay = 2958466;  // the day after 31 December 9999

// Byte count of the UTF-8 character that starts with this byte: 0xC3 gives 2. Continuation and
// invalid bytes give 1, so a scan always moves on.
size_t utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

// ASCII only, so bytes of UTF-8 characters pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only s is lowered, so word must be written in lower case.
bool startsWithNoCase(const std::string& s, size_t at, const char* word) {
    for (size_t k = 0; word[k]; ++k)
        if (at + k >= s.size() || lower(s[at + k]) != word[k]) return false;
    return true;
}

// The code's sections, cut at the semicolons that are not quoted, escaped or bracketed.
std::vector<std::string> sectionsOf(const std::string& code) {
    // Starts with one empty section, so a code without semicolons gives one section and "0;" gives
    // two, the second empty.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') {
            out.emplace_back();
            continue;
        }
        size_t end = i;
        // Quoted text, bracketed parts and the character after \, _ or * are copied whole, so a
        // semicolon inside them does not cut. An unclosed quote or bracket runs to the end of the
        // code.
        if (c == '"') end = code.find('"', i + 1);
        if (c == '[') end = code.find(']', i + 1);
        if (c == '\\' || c == '_' || c == '*') end = i + 1;
        if (end == std::string::npos || end >= code.size()) end = code.size() - 1;
        out.back() += code.substr(i, end - i + 1);
        i = end;
    }
    return out;
}

std::vector<Token> tokensOf(const std::string& s) {
    std::vector<Token> out;
    const auto literal = [&](std::string text) { out.push_back({Kind::Literal, std::move(text)}); };
    for (size_t i = 0; i < s.size();) {
        const char c = s[i], l = lower(c);
        if (c == '"') {
            const size_t end = s.find('"', i + 1);
            // An unclosed quote takes the rest of the section as its text.
            literal(s.substr(i + 1, (end == std::string::npos ? s.size() : end) - i - 1));
            i = end == std::string::npos ? s.size() : end + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            // An escaped character shows; a space's width shows as a space; a fill shows nothing.
            const size_t length = i + 1 < s.size() ? utf8Length(uint8_t(s[i + 1])) : 0;
            if (c == '\\') literal(s.substr(i + 1, length));
            if (c == '_') literal(" ");
            i += 1 + length;
        } else if (c == '[') {
            const size_t end = std::min(s.find(']', i), s.size());
            std::string inside = s.substr(i + 1, end - i - 1);
            for (char& k : inside) k = lower(k);
            // A bracket holding one repeated h, m or s is an elapsed time: "[hh]" gives Elapsed
            // "h" with width 2.
            if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string::npos &&
                (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's'))
                out.push_back({Kind::Elapsed, std::string(1, inside[0]), int(inside.size())});
            else if (!inside.empty() && inside[0] == '$')  // a currency, with its locale after "-"
                literal(s.substr(i + 2, std::min(inside.find('-'), inside.size()) - 1));
            i = end + 1;  // colours, conditions and locales show nothing
        } else if (startsWithNoCase(s, i, "am/pm") || startsWithNoCase(s, i, "a/p")) {
            const size_t length = startsWithNoCase(s, i, "am/pm") ? 5 : 3;
            out.push_back({Kind::AmPm, s.substr(i, length)});
            i += length;
        } else if (startsWithNoCase(s, i, "general")) {
            out.push_back({Kind::General, {}});
            i += 7;
        } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
            // A run of one date letter in any case is one token: "MMM" gives Month with width 3.
            size_t run = 1;
            while (i + run < s.size() && lower(s[i + run]) == l) ++run;
            const Kind kind = l == 'y'   ? Kind::Year
                              : l == 'm' ? Kind::Month
                              : l == 'd' ? Kind::Day
                              : l == 'h' ? Kind::Hour
                                         : Kind::Second;
            out.push_back({kind, {}, int(run)});
            i += run;
        } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            out.push_back({Kind::Exponent, std::string(1, s[i + 1])});
            i += 2;
        } else if (c == '0' || c == '#' || c == '?') {
            // The width holds the placeholder's character, '0', '#' or '?', which renderNumber
            // reads back.
            out.push_back({Kind::Digit, {}, c});
            ++i;
        } else if (c == '.' || c == ',' || c == '%') {
            out.push_back({c == '.' ? Kind::Point : c == ',' ? Kind::Comma : Kind::Percent, {}});
            ++i;
        } else if (c == '@') {
            ++i;  // the text placeholder: no figure shows there
        } else {
            const size_t length = utf8Length(uint8_t(c));
            literal(s.substr(i, length));
            i += length;
        }
    }
    return out;
}

// Any of these kinds in the chosen section makes render format the figure as a date.
bool isDateKind(Kind k) {
    return k == Kind::Year || k == Kind::Month || k == Kind::Day || k == Kind::Hour || k == Kind::Second ||
           k == Kind::AmPm || k == Kind::Elapsed;
}

// Zeros are added on the left up to width, so padded(5, 2) is "05"; a longer number is never cut.
std::string padded(long long value, int width) {
    std::string text = std::to_string(value);
    return text.size() < size_t(width) ? std::string(size_t(width) - text.size(), '0') + text : text;
}

// Where a token stands among the others that are no literals.
const Token* neighbour(const std::vector<Token>& tokens, size_t at, int step) {
    // Returns nullptr when only literals lie in that direction; in "h:mm" the hour is found before
    // "mm" by skipping the ":".
    for (long i = long(at) + step; i >= 0 && i < long(tokens.size()); i += step)
        if (tokens[size_t(i)].kind != Kind::Literal) return &tokens[size_t(i)];
    return nullptr;
}

std::string renderDate(double value, std::vector<Token> tokens, celltexts::Language language,
                       bool dates1904) {
    using namespace std::chrono;
    // An "m" next to hours or seconds is the minutes.
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Only "m" and "mm" can be minutes; "mmm" and longer stay month names.
        if (tokens[i].kind != Kind::Month || tokens[i].width > 2) continue;
        const Token* before = neighbour(tokens, i, -1);
        const Token* after = neighbour(tokens, i, 1);
        if ((before &&
             (before->kind == Kind::Hour || (before->kind == Kind::Elapsed && before->text == "h"))) ||
            (after && (after->kind == Kind::Second || (after->kind == Kind::Elapsed && after->text == "s"))))
            tokens[i].kind = Kind::Minute;
    }
    int fraction = 0;  // digits of a second shown after the seconds
    bool twelveHours = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::AmPm) twelveHours = true;
        // Digit placeholders right after a point are fractions of a second: "mm:ss.00" gives
        // fraction 2.
        if (tokens[i].kind == Kind::Point)
            for (size_t k = i + 1; k < tokens.size() && tokens[k].kind == Kind::Digit; ++k) ++fraction;
    }
    // Beyond three fraction digits the scale stays at 1000.
    const long long scale = fraction == 0 ? 1 : fraction == 1 ? 10 : fraction == 2 ? 100 : 1000;
    // Rounding happens once, on the smallest unit shown, so any carry reaches seconds, minutes and
    // days: 0.999999999 days is 86399.9999 s, which rounds to 86400, day 1 at 0:00:00.
    const long long units = std::llround(value * 86400.0 * double(scale));
    const long long seconds = units / scale, days = seconds / 86400, inDay = seconds % 86400;
    // Day 60 of the 1900 system is the 29 February 1900 that never was; the days before it
    // count from 31 December 1899.
    year_month_day date{};
    // In the 1904 system day 0 is 1 January 1904. In the 1900 system day 1 is 1 January 1900 (31
    // December 1899 + 1), and day 61 is 1 March 1900 (30 December 1899 + 61).
    if (dates1904)
        date = year_month_day{sys_days{year{1904} / January / 1} + std::chrono::days{days}};
    else if (days == 60)
        date = year{1900} / February / day{29};
    else
        date =
            year_month_day{sys_days{year{1899} / December / (days < 60 ? 31 : 30)} + std::chrono::days{days}};
    // Day 60 has no real date to take a weekday from, so it is given index 3 directly; c_encoding
    // counts Sunday as 0.
    const unsigned weekdayIndex = days == 60 && !dates1904 ? 3 : weekday{sys_days{date}}.c_encoding();
    const int monthIndex = int(unsigned(date.month())) - 1;
    const bool french = language == celltexts::Language::French;
    // The clock fields come from the seconds within the day, after rounding.
    const int hour = int(inDay / 3600), minute = int(inDay / 60 % 60), second = int(inDay % 60);

    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
            case Kind::Year:
                // y and yy give the last two digits of the year; yyy and longer give four digits.
                out += t.width <= 2 ? padded(int(date.year()) % 100, 2) : padded(int(date.year()), 4);
                break;
            case Kind::Month: {
                const std::string name =
                    french ? kMonthsFrench[size_t(monthIndex)] : kMonthsEnglish[size_t(monthIndex)];
                // m and mm give the month number, unpadded or padded to two digits. mmm gives a
                // short name, mmmm the full name, and five or more letters the first letter.
                if (t.width <= 2)
                    out += padded(monthIndex + 1, t.width);
                else if (t.width == 3)
                    out += french ? kMonthsFrenchShort[size_t(monthIndex)] : name.substr(0, 3);
                else if (t.width == 4)
                    out += name;
                else
                    out += name.substr(0, 1);
                break;
            }
            case Kind::Day: {
                const std::string name = french ? kDaysFrench[weekdayIndex] : kDaysEnglish[weekdayIndex];
                // d and dd give the day of the month; ddd gives the short weekday name and dddd or
                // longer the full name.
                if (t.width <= 2)
                    out += padded(unsigned(date.day()), t.width);
                else if (t.width == 3)
                    out += french ? kDaysFrenchShort[weekdayIndex] : name.substr(0, 3);
                else
                    out += name;
                break;
            }
            case Kind::Hour:
                // With AM/PM in the section, hours 0 and 12 show as 12 and hour 13 shows as 1.
                out += padded(twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour, std::min(t.width, 2));
                break;
            case Kind::Minute:
                out += padded(minute, t.width);
                break;
            case Kind::Second:
                out += padded(second, std::min(t.width, 2));
                break;
            case Kind::Elapsed:
                // Elapsed units count from the start of day 0 without wrapping: 1.5 days under
                // "[h]" gives 36.
                out += padded(t.text == "h"   ? seconds / 3600
                              : t.text == "m" ? seconds / 60
                                              : seconds,
                              t.width);
                break;
            case Kind::AmPm: {
                const size_t slash = t.text.find('/');
                // The part before the slash is used before noon and the part after it from noon
                // on, in the case written: "AM/PM" gives "PM" at 13:00, and "a/p" gives "p".
                out += hour < 12 ? t.text.substr(0, slash) : t.text.substr(slash + 1);
                break;
            }
            case Kind::Point:
                // The point writes the rounded fraction of a second and skips its digit tokens:
                // with "ss.0", 12.34 s gives 123 units, shown as "12.3".
                if (fraction > 0) out += "." + padded(units % scale, fraction);
                i += size_t(fraction);
                break;
            case Kind::Literal:
                out += t.text;
                break;
            default:
                break;
        }
    }
    return out;
}

// Puts a comma before every digit that has a multiple of three digits after it: "1234567" gives
// "1,234,567".
std::string withGroups(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Fixed decimals, rounded; false when the figure is too large to write out.
bool fixed(double value, int decimals, std::string& integer, std::string& fraction) {
    // std::to_chars uses no locale, so the decimal separator is always "."; "too large" means the
    // text does not fit this 400-character buffer.
    char text[400];
    const auto [end, failed] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (failed != std::errc()) return false;
    const std::string all(text, end);
    const size_t point = all.find('.');
    integer = all.substr(0, point);
    fraction = point == std::string::npos ? std::string() : all.substr(point + 1);
    return true;
}

// Works in two passes. The first sorts digit placeholders into integer, decimal and exponent parts
// and finds the scaling. The second walks the tokens again, writing the whole part once, one
// decimal per decimal placeholder, and the exponent once.
std::string renderNumber(double value, const std::vector<Token>& tokens, celltexts::Language language) {
    // Which placeholders are the integer part, the decimals and the exponent.
    std::vector<int> integer, decimals, exponent;
    int part = 0, percents = 0;
    bool grouped = false, slash = false;
    int scaleDowns = 0;
    std::string exponentSign;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Kind::Digit) (part == 0 ? integer : part == 1 ? decimals : exponent).push_back(t.width);
        if (t.kind == Kind::Point && part == 0) part = 1;
        if (t.kind == Kind::Exponent) part = 2, exponentSign = t.text;
        if (t.kind == Kind::Percent) ++percents;
        if (t.kind == Kind::Literal && t.text == "/") slash = true;
        // A comma followed, past any literals, by a digit placeholder turns grouping on, as in
        // "#,##0". A comma after the integer digits with no digit after it divides by 1000, so
        // "0," shows 12345 as "12".
        if (t.kind == Kind::Comma && part == 0) {
            const Token* after = neighbour(tokens, i, 1);
            if (after && after->kind == Kind::Digit)
                grouped = true;
            else if (!integer.empty())
                ++scaleDowns;  // a comma after the digits counts thousands
        }
    }
    // Fraction codes such as "# ?/?" are not rendered; the figure shows as a plain number.
    if (slash && !integer.empty()) return celltexts::number(value, language);  // fractions
    for (int k = 0; k < percents; ++k) value *= 100;
    for (int k = 0; k < scaleDowns; ++k) value /= 1000;

    long exponentValue = 0;
    // Placeholders are stored as their characters, so this counts the '0' ones, the digits that
    // must show even when zero.
    const int leadingZeros = int(std::count(integer.begin(), integer.end(), '0'));
    if (!exponentSign.empty() && value != 0) {
        const int integerDigits = std::max(1, int(integer.size()));
        // The mantissa keeps one integer digit per integer placeholder: for "0.00E+00" and 12345,
        // floor(log10) is 4 and the mantissa 1.2345. When rounding to the decimals shown would
        // reach the next power of ten, as 9.999 would, the mantissa is divided by 10 and the
        // exponent goes up by one, giving "1.00".
        exponentValue = long(std::floor(std::log10(value))) - (integerDigits - 1);
        value /= std::pow(10.0, double(exponentValue));
        if (std::round(value * std::pow(10.0, double(decimals.size()))) >=
            std::pow(10.0, double(integerDigits + int(decimals.size()))))
            value /= 10, ++exponentValue;
    }
    std::string whole, fraction;
    if (!fixed(value, int(decimals.size()), whole, fraction)) return celltexts::number(value, language);
    // A zero whole part is dropped when no '0' placeholder asks for it, so "#.##" shows 0.5 as
    // ".5".
    if (whole == "0" && leadingZeros == 0 && !integer.empty()) whole.clear();
    // With more '0' placeholders than digits, zeros are added in front: "000" shows 7 as "007".
    if (whole.size() < size_t(leadingZeros)) whole.insert(0, size_t(leadingZeros) - whole.size(), '0');
    if (grouped) whole = withGroups(whole);
    // Trailing zeros go where the placeholder is optional: "#" drops them, "?" leaves a space.
    for (size_t k = fraction.size(); k > 0 && fraction[k - 1] == '0' && decimals[k - 1] != '0'; --k)
        fraction[k - 1] = decimals[k - 1] == '?' ? ' ' : '\0';
    std::string out;
    bool wholeWritten = false, exponentWritten = false;
    size_t decimal = 0;
    part = 0;
    for (const Token& t : tokens) {
        switch (t.kind) {
            case Kind::Literal:
                out += t.text;
                break;
            case Kind::General:
                // General writes the figure after any percent or thousands scaling.
                out += celltexts::number(value, language);
                break;
            case Kind::Digit:
                // The whole part is written once, at the first integer placeholder, however many
                // placeholders there are.
                if (part == 0 && !wholeWritten) out += whole, wholeWritten = true;
                // A '\0' marks a dropped '#' decimal and writes nothing, but its placeholder still
                // moves on to the next fraction digit.
                if (part == 1 && decimal < fraction.size() && fraction[decimal] != '\0')
                    out += fraction[decimal];
                if (part == 1) ++decimal;
                if (part == 2 && !exponentWritten) {
                    // The exponent shows its size with at least as many digits as it has
                    // placeholders; the sign was written with the E.
                    out += padded(std::labs(exponentValue), int(exponent.size()));
                    exponentWritten = true;
                }
                break;
            case Kind::Point:
                if (part == 0) {
                    if (!wholeWritten) out += whole, wholeWritten = true;
                    out += '.';
                    part = 1;
                }
                break;
            case Kind::Percent:
                out += '%';
                break;
            case Kind::Exponent:
                if (!wholeWritten) out += whole, wholeWritten = true;
                // A minus shows for a negative exponent; a plus shows only when the code wrote
                // "E+".
                out += std::string("E") + (exponentValue < 0 ? "-" : exponentSign == "+" ? "+" : "");
                part = 2;
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

// Format codes for the built-in indexes listed here; any other index gives an empty code, which
// render shows as a plain number.
std::string builtIn(uint16_t index) {
    switch (index) {
        case 1:
            return "0";
        case 2:
            return "0.00";
        case 3:
            return "#,##0";
        case 4:
            return "#,##0.00";
        case 9:
            return "0%";
        case 10:
            return "0.00%";
        case 11:
            return "0.00E+00";
        case 14:
            return "dd/mm/yyyy";
        case 15:
            return "d-mmm-yy";
        case 16:
            return "d-mmm";
        case 17:
            return "mmm-yy";
        case 18:
            return "h:mm AM/PM";
        case 19:
            return "h:mm:ss AM/PM";
        case 20:
            return "h:mm";
        case 21:
            return "h:mm:ss";
        case 22:
            return "dd/mm/yyyy h:mm";
        case 37:
            // Codes 37 to 40 have two sections, the second showing negatives in parentheses.
            return "#,##0 ;(#,##0)";
        case 38:
            return "#,##0 ;(#,##0)";
        case 39:
            return "#,##0.00;(#,##0.00)";
        case 40:
            return "#,##0.00;(#,##0.00)";
        case 45:
            return "mm:ss";
        case 46:
            return "[h]:mm:ss";
        case 47:
            return "mm:ss.0";
        case 48:
            return "##0.0E+0";
        default:
            return {};
    }
}

// Chooses the section, splits it into tokens and sends the figure to renderDate, to the
// literal-only path or to renderNumber.
std::string render(double value, const std::string& code, celltexts::Language language, bool dates1904) {
    // Empty codes, NaN and infinities all take the plain-number form.
    if (code.empty() || !std::isfinite(value)) return celltexts::number(value, language);
    const std::vector<std::string> sections = sectionsOf(code);
    // A second section takes the negative figures without their sign, a third the zeros.
    size_t chosen = 0;
    bool minus = false;
    // With "0;(0)", −5 takes the second section and shows "(5)"; with "0" alone it shows "-5".
    // With "0;(0);\"zero\"", 0 shows "zero".
    if (value < 0 && sections.size() >= 2)
        chosen = 1, value = -value;
    else if (value == 0 && sections.size() >= 3)
        chosen = 2;
    else if (value < 0)
        minus = true, value = -value;
    const std::vector<Token> tokens = tokensOf(sections[chosen]);
    bool date = false, figure = false;
    for (const Token& t : tokens) {
        date = date || isDateKind(t.kind);
        figure = figure || t.kind == Kind::Digit || t.kind == Kind::General;
    }
    // Dates run from the system's first day to 31 December 9999; others show as figures.
    if (date)
        return minus || value >= kPastLastDay ? celltexts::number(minus ? -value : value, language)
                                              : renderDate(value, tokens, language, dates1904);
    if (!figure) {  // a text alone, as the boolean formats write them
        std::string out;
        for (const Token& t : tokens)
            if (t.kind == Kind::Literal) out += t.text;
        return (minus ? "-" : "") + out;
    }
    return (minus ? "-" : "") + renderNumber(value, tokens, language);
}

}  // namespace platform::xls::numberformats
