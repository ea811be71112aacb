// The main program's command line: instance, start-up pause, target address, default base.
#include "shell/AnalyseChaineCommand.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <QCoreApplication>

#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/FamilyConfig.h"
#include "platform/LogText.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "foundation/Timing.h"

namespace shell {
namespace {

// Caller name put into the warning when /NoBase= names a base the site does not have.
const char* const kCaller = "Frm_Main:AnalyseChaineCommand";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // Only spaces are trimmed, at both ends; a text of spaces alone gives an empty string.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> parameterValue(const std::string& lineText, const std::string& parameter,
                                          bool withDots) {
    // The search ignores case; lowering byte by byte keeps the length, so the position found in
    // the lowered copy indexes the original text.
    const auto at = lower(lineText).find(lower(parameter));
    if (at == std::string::npos) return std::nullopt;
    const std::string valueText = trimmed(lineText.substr(at + parameter.size()));
    std::string digitText;
    for (const char c : valueText) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(withDots && c == '.')) break;
        digitText += c;
    }
    // A parameter that is present but has no digits returns an empty string, which is distinct
    // from nullopt for an absent one.
    return digitText;
}

int32_t parameterNumber(const std::string& digitText) {
    int64_t count = 0;
    for (const char c : digitText) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // Saturates instead of overflowing: "99999999999" gives 2147483647. The int64 holds
        // count*10 while count stays at most the int32 limit.
        count = std::min<int64_t>(count * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return int32_t(count);
}

void AnalyseChaineCommand(const std::string& lineText, int16_t basesDuSite) {
    using Lib_Public::TraceLog;
    Lib_Public::TraceLogEncadre(-1, -1, -1, "Command Line: '" + platform::logtext::visible(lineText) + "'", "=", false);

    // 0 stands for no instance given; a given one is clamped to 1..10, so "/I=15" gives 10 and
    // "/I=" with no digits gives 1.
    PbINoInstance = 0;
    auto instance = parameterValue(lineText, "/Instance=");
    // The short form is looked up only when the long one is absent.
    if (!instance) {
        QCoreApplication::processEvents();
        instance = parameterValue(lineText, "/I=");
    }
    if (instance) PbINoInstance = int16_t(std::clamp(parameterNumber(*instance), 1, 10));
    TraceLog(-1, -1, -1, "Instance: " + std::to_string(PbINoInstance));

    if (const auto wait = parameterValue(lineText, "/Wait=")) {
        const int32_t duration = parameterNumber(*wait);
        TraceLog(-1, -1, -1, "WaitDuration: " + std::to_string(duration));
        Lib_Systeme::WaitOnDuration(duration);
    }

    // The address is only logged; nothing is stored.
    if (const auto ip = parameterValue(lineText, "/IP=", true))
        TraceLog(-1, -1, -1, "Target IP Address: " + *ip);

    const auto noBase = parameterValue(lineText, "/NoBase=");
    if (!noBase) return;
    TraceLog(-1, -1, -1, "PbIDefaultNoBase: " + *noBase);
    const int32_t base = parameterNumber(*noBase);
    // Bases are numbered from 0. With 2 bases, "/NoBase=1" is kept, while "/NoBase=2" only logs a
    // warning and leaves PbIDefaultNoBase as it was.
    if (base < basesDuSite) {
        PbIDefaultNoBase = int16_t(base);
        return;
    }
    TraceLog(-1, -1, -1,
             "Warning: PbIDefaultNoBase: " + *noBase + " is not a base of the site (" +
                 std::to_string(basesDuSite) + " bases) |Sub: " + kCaller);
}

int16_t siteBaseCount() {
    const std::string config = Lib_Public::DetermineDossierConfig(1);
    // A missing NbBase reads as "1", and any value is held to 1..5, so 0 gives 1 and 9 gives 5.
    return std::clamp<int16_t>(VBA::ValInt(Lib_Systeme::LectureIni(config, "Site", "NbBase", "1")), 1, 5);
}

}  // namespace shell
