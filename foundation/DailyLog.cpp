// Writing one log line: stamp, columns, elapsed column, buffers, incidents and the alert mail.
#include "foundation/DailyLog.h"

#include <algorithm>
#include <charconv>

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLogBatch.h"
#include "foundation/DailyLogState.h"
#include "foundation/LogBuffers.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/Timing.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"

namespace Lib_Public {
namespace {

const std::string kCaller = "Lib_Public:TraceLog";

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Each column ends in a colon, and a negative value leaves it empty as " :". For example, 12 gives
// "12:", or "C:" when letters are asked, since 55 + 12 is 67.
void appendColumn(std::string& out, int16_t value, bool letters) {
    if (value < 0) {
        out += " :";
        return;
    }
    if (letters && value >= 10) {
        // 10 is A, 35 is Z; past the last character of the code page there is no letter.
        const int code = 55 + value;
        if (code > 255)
            out += '?';
        else if (code < 0x80)
            out += char(code);
        else
            out += platform::cp1252::encodeUtf8(
                std::u32string(1, platform::cp1252::toUnicode(static_cast<unsigned char>(code))));
        out += ':';
        return;
    }
    char digits[8];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    out += ':';
}

// Milliseconds since the base, right-aligned in four characters. The first line shows blanks, a
// gap over 9999 shows "xxxx", and each of these, like any shown count, moves the base to now.
void appendElapsed(std::string& out) {
    dailylog::State& state = dailylog::state();
    const int64_t now = Lib_Systeme::GetTickCountEx();
    if (state.elapsedBase <= 0) {
        state.elapsedBase = now;
        out += "    :";
        return;
    }
    const int64_t elapsed = now - state.elapsedBase;
    if (elapsed > 9999) {
        state.elapsedBase = now;
        out += "xxxx:";
        return;
    }
    // At 20 ms or less the base stays, so quick lines add up until one passes 20 ms and shows the
    // whole stretch. Example: with base 1000 and now 1150, the column is " 150:".
    if (elapsed > 20) {
        state.elapsedBase = now;
        char digits[8];
        char* end = std::to_chars(digits, digits + sizeof digits, elapsed).ptr;
        // Elapsed is at most 9999 here, so the digits take at most four characters and the padding
        // count never goes negative.
        out.append(size_t(4 - (end - digits)), ' ');
        out.append(digits, end);
        out += ':';
        return;
    }
    out += "    :";
}

void appendPrefix(std::string& out, int16_t column1, int16_t column2, int16_t column3) {
    out += Lib_Systeme::TimingMilliSec();
    out += " :";
    // Both later columns at -2 mark a debug line, and its "Debug:" replaces all three columns,
    // column1 included.
    if (column2 == -2 && column3 == -2) {
        out += "Debug:";
    } else {
        appendColumn(out, column1, false);
        appendColumn(out, column2, false);
        appendColumn(out, column3, true);
    }
    appendElapsed(out);
}

// Blanks at both ends and leading colons, as the incidents list shows a text.
std::string strippedForIncidents(std::string text) {
    // Example: " : :abc " trims to ": :abc", loses its colon, trims to ":abc" and ends as "abc".
    for (;;) {
        text = VBA::Trim(text);
        if (!text.starts_with(":")) return text;
        text.erase(0, 1);
    }
}

// A buffer that cannot reach its file keeps its newest lines; the file is told later how many
// went (Lib_Public::TraceLogForce).
void addToBuffer(std::string line, logbuffers::Day day) {
    logbuffers::LogList& early = logbuffers::earlyBuffer();
    // Until the setup is loaded, lines wait in the early buffer. The first line after that hands
    // the early lines and their lost record to the file buffer before adding itself.
    if (!PbBFrmSetupChargee) {
        early.add(std::move(line), day);
        return;
    }
    logbuffers::LogList& file = logbuffers::fileBuffer();
    if (!early.empty() || !early.lost().empty()) file.takeOver(early);
    file.add(std::move(line), day);
}

// The day of the stamp just made (the time stamp keeps its fields), or today's for a line
// without one.
logbuffers::Day dayOfLine(bool stamped) {
    if (!stamped) return logbuffers::dayOf(platform::clock::now());
    const platform::LocalTimeFields& t = PbTHeureSysteme;
    // Only the stamp's date fields are used, so a line stamped just before midnight keeps its
    // stamp's day.
    return logbuffers::dayOf(platform::timeOf({.year = t.year, .month = t.month, .day = t.day}));
}

void showIncident(int16_t column1, const std::string& prefix, std::string& text) {
    neighbours::Frm_MainServices& main = neighbours::Frm_Main();
    int16_t index = column1;
    // column1 picks the incidents list, and a value outside the lists falls back to the first one.
    if (index < 0 || index > main.ListeIncidents_Count() - 1) index = 0;
    // A list past 1000 items is emptied before the new one goes in.
    if (main.ListeIncidents_ListCount(index) > 1000) main.ListeIncidents_Clear(index);
    // text is the caller's lineText, so this stripped form is also what a mail sends.
    text = strippedForIncidents(text);
    main.ListeIncidents_AddItem(index, Date2StringEx(platform::clock::now(), "dd/MM") + " " + prefix + text);
    main.CheckIncidents_SetValue(index, 1);
}

}  // namespace

void TraceLog(int16_t column1, int16_t column2, int16_t column3, const std::string& text, bool display,
              int16_t mailCategory, std::string* mailText, bool flush) {
    if (Abandon && !PbBFrmSetupChargee) return;
    if (blank(text)) return;

    dailylog::State& state = dailylog::state();
    // "*" logs an empty line with no stamp. Two in a row give a single empty line, as blankLine
    // remembers the last call.
    const bool emptyLine = text == "*";
    const bool incident = display || mailCategory >= 0;
    std::string line;
    if (!emptyLine) {
        line.reserve(32 + text.size());
        appendPrefix(line, column1, column2, column3);
    }
    // This is taken before the text is appended, so the incidents list gets the stamp and columns
    // followed by the stripped text.
    const std::string prefix = incident ? line : std::string();
    if (!emptyLine) line += text;
    if (!(emptyLine && state.blankLine)) addToBuffer(std::move(line), dayOfLine(!emptyLine));
    state.blankLine = emptyLine;

    std::string lineText = emptyLine || !(incident || mailText) ? std::string() : text;
    if (incident) {
        showIncident(column1, prefix, lineText);
        if (PbBFrmSetupChargee && flush) dailylog::flushSoon(kCaller);
    }
    if (PbBFrmSetupChargee && !blank(PbSDossierLog) && flush && !logbuffers::fileBuffer().empty())
        dailylog::flushSoon(kCaller);

    if (mailText && mailText->empty()) *mailText = lineText;
    // A displayed line sends no mail. Only categories 0 and 1 go on: the buffer is flushed first,
    // and the settings' checkbox for that category must be set.
    if (display || (mailCategory != 0 && mailCategory != 1)) return;
    dailylog::flushSoon({});
    neighbours::FrmSetupServices& settings = neighbours::FrmSetup();
    if (settings.CheckEmail(mailCategory) != 1) return;
    neighbours::Frm_MainBis().EnvoiMail(false, settings.TexteEmailsAdresses(),
                                        mailText ? *mailText : lineText, "", false);
}

void TraceLogEncadre(int16_t column1, int16_t column2, int16_t column3, const std::string& text,
                     const std::string& frame, bool display) {
    // An empty frame, or one starting with a space, gives a blank rule, which TraceLog drops,
    // leaving only the text line.
    if (text.empty()) return;
    // The rule has as many characters as the text, counted as characters, not bytes.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const auto length = ascii ? text.size() : platform::cp1252::decodeUtf8(text).size();
    const std::string rule = frame.empty() ? std::string() : std::string(length, frame[0]);
    TraceLog(column1, column2, column3, rule);
    TraceLog(column1, column2, column3, text, display);
    TraceLog(column1, column2, column3, rule);
}

}  // namespace Lib_Public

namespace dailylog {

std::string stampedLine(const std::string& text) {
    std::string line;
    // Columns at -1 give " : : :". The elapsed column shares and moves the same base as TraceLog's
    // lines.
    Lib_Public::appendPrefix(line, -1, -1, -1);
    return line + text;
}

}  // namespace dailylog
