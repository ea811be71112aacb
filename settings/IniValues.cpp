// Reading and writing settings values key by key.
#include "settings/IniValues.h"

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/ErrorReporter.h"
#include "foundation/SettingsFiles.h"
#include "platform/VbErrors.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/ComboBox.h"

namespace settings {

std::string readText(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& fallback) {
    // An empty file name never reaches the INI reader: the fallback comes back unchanged, so a
    // caller with no settings file gets its defaults.
    if (file.empty()) return fallback;
    return Lib_Systeme::LectureIni(file, section, key, fallback);
}

// readInteger converts through this function, so text already in hand converts the same way as a
// value read from the file.
int32_t integerOf(const std::string& text) { return VBA::ValLong(text); }

int32_t readInteger(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& fallback) {
    return integerOf(readText(file, section, key, fallback));
}

int16_t readInteger16(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& fallback) {
    // Same read as readInteger, but converted with VBA::ValInt into a 16-bit result.
    return VBA::ValInt(readText(file, section, key, fallback));
}

void setValue(platform::forms::CheckBox& box, int32_t value, const std::string& caller) {
    // Only vbUnchecked through vbGrayed are accepted; anything else is reported under the caller's
    // name and the box keeps its current value.
    if (value < platform::forms::vbUnchecked || value > platform::forms::vbGrayed) {
        Lib_Public::ReportError(platform::vb::kInvalidPropertyValue, "Invalid property value", caller);
        return;
    }
    box.SetValue(value);
}

void setIndex(platform::forms::ComboBox& list, int32_t index, const std::string& caller) {
    // -1 (no selection) is allowed, and any other index must be below ListCount: with an empty
    // list only -1 passes, and with 3 items index 3 is refused and the selection stays as it was.
    if (index < -1 || index >= list.ListCount()) {
        Lib_Public::ReportError(platform::vb::kInvalidPropertyValue, "Invalid property value", caller);
        return;
    }
    list.SetListIndex(index);
}

void Writer::operator()(const std::string& section, const std::string& key, const std::string& value) {
    // Only queued here; nothing reaches the file until write().
    entries_.push_back({section, key, value});
}

bool Writer::write() {
    using platform::ini::WriteStatus;
    // Cleared first so that failures() describes only the latest call; an empty file name returns
    // false with no failure listed.
    failures_.clear();
    if (file_.empty()) return false;
    // First pass: every entry is checked before any is written, so all refused values are listed
    // together and a single refusal writes nothing.
    for (const Entry& e : entries_)
        if (const WriteStatus status = platform::ini::checkEntry(e.section, e.key, e.value);
            status != WriteStatus::Written)
            failures_.push_back({e.section, e.key, status});
    if (!failures_.empty()) return false;
    // Second pass writes in order and stops at the first failed write; entries before it stay
    // written, and because entries_ is kept, a later write() starts again from the first entry.
    for (const Entry& e : entries_) {
        if (const WriteStatus status = Lib_Systeme::writeIni(file_, e.section, e.key, e.value);
            status != WriteStatus::Written) {
            failures_.push_back({e.section, e.key, status});
            return false;
        }
    }
    return true;
}

std::string failureText(platform::ini::WriteStatus status) {
    using platform::ini::WriteStatus;
    switch (status) {
        case WriteStatus::InvalidValue:
            return "la valeur contient un saut de ligne";
        case WriteStatus::InvalidName:
            return "nom de section ou de clé non valide";
        case WriteStatus::PathNotFound:
            return "dossier introuvable";
        case WriteStatus::AccessDenied:
            return "accès refusé";
        // Written and any status not named above share this generic text.
        default:
            return "erreur d'écriture";
    }
}

// The number is shifted by one before padding to two digits with "0": 9 gives "10".
std::string twoDigits(int number) { return Lib_Public::N2S(number + 1, 2, 0, "0"); }

}  // namespace settings
