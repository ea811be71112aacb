// INI access with its retries, the settings-file path rule and the window positions.
#include "foundation/SettingsFiles.h"

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/RunState.h"
#include "foundation/SystemQueries.h"
#include "platform/IniFile.h"

namespace Lib_Systeme {

using platform::ini::WriteStatus;

namespace {

// Turns a write status into the log's reason text. Every status not listed here, InvalidName and
// InvalidValue included, reads "Write error".
std::string failureReason(WriteStatus status) {
    switch (status) {
        case WriteStatus::PathNotFound:
            return "Path not found";
        case WriteStatus::AccessDenied:
            return "Access denied";
        case WriteStatus::Locked:
            return "Locked by another process of this account";
        default:
            return "Write error";
    }
}

// Most callers ignore the result: the value would be lost without a trace.
WriteStatus unwritten(const std::string& path, const std::string& section, const std::string& key,
                      WriteStatus status) {
    // Returns the status unchanged, so the caller can log and return in one statement.
    Lib_Public::TraceLog(-1, -1, -1,
                         "Err: EcritureIni: Unable to write: " + path + " [" + section + "] " + key + " |" +
                             failureReason(status));
    return status;
}

}  // namespace

std::string LectureIni(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    // A refused name is never passed to the INI call; the caller's default comes back as it is.
    if (!Lib_Public::NomFichierCorrect(file)) return defaultValue;
    return platform::ini::getString(file, section, key, defaultValue, 255);
}

bool EcritureIni(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    return writeIni(file, section, key, value) == WriteStatus::Written;
}

WriteStatus writeIni(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
    // These are checked before any file access, so a blank section or key can never reach the INI
    // call.
    if (VBA::Trim(section).empty() || VBA::Trim(key).empty() || !Lib_Public::NomFichierCorrect(file))
        return WriteStatus::InvalidName;
    WriteStatus status = platform::ini::writeString(file, section, key, value);
    // Refused text is not retried: making a folder or clearing a flag cannot make a line break
    // acceptable.
    if (status == WriteStatus::InvalidName || status == WriteStatus::InvalidValue) {
        Lib_Public::TraceLog(-1, -1, -1,
                             "Err: EcritureIni: refused (line break or reserved character): " + file + " [" +
                                 section + "] " + key);
        return status;
    }
    if (status == WriteStatus::Written) return status;
    // The full path the INI call resolved, so the folder made and the flag cleared are those of
    // the file actually written.
    const std::string path = platform::ini::profilePath(file);
    // A folder made or a flag cleared frees no lock: the lock already had its whole wait.
    if (status == WriteStatus::Locked) return unwritten(path, section, key, status);
    // First retry: make the folder up to the last backslash. A path with no backslash goes
    // straight to the second retry.
    if (const size_t slash = path.rfind('\\'); slash != std::string::npos) {
        VerificationEtCreationRepertoire(path.substr(0, slash + 1), true);
        status = platform::ini::writeString(file, section, key, value);
        if (status == WriteStatus::Written) return status;
    }
    // Second retry: clear flag 1, then write a third time. For example, a read-only file in an
    // existing folder fails the first write, is not helped by the folder check, and is written
    // once the flag is cleared.
    File_RemoveFlag(path, 1);
    status = platform::ini::writeString(file, section, key, value);
    if (status == WriteStatus::Written) return status;
    // Only the last status is logged and returned; the earlier refusals leave no trace.
    return unwritten(path, section, key, status);
}

}  // namespace Lib_Systeme

namespace Lib_Public {
namespace {

std::string instanceSuffix() {
    // Instance 0 adds nothing; instance 3 adds "_3".
    return PbINoInstance != 0 ? "_" + std::to_string(PbINoInstance) : std::string();
}

std::string positionKey(const PositionedForm& form, const char* ending, const std::string& qualifier) {
    // For example, form "FrmMain" with ending "_Left" and qualifier "Bis" gives
    // "FrmMain_Left_Bis". A blank qualifier adds nothing.
    std::string key = form.Name() + ending;
    if (!VBA::Trim(qualifier).empty()) key += "_" + qualifier;
    return key;
}

// Plain whole twips: a shortest float text would write 300000 as "3e+05", read back as 3.
std::string positionText(double value) { return std::to_string(VBA::CLng(value)); }

}  // namespace

// Only these four characters are checked.
bool NomFichierCorrect(const std::string& file) { return file.find_first_of("*?\"|") == std::string::npos; }

void NomDossierSettings() {
    // platformId 0 means the version has not been read yet, so it is read here first.
    if (PbTInfoVersionOS.platformId == 0) platform::system::getVersionEx(PbTInfoVersionOS);
    // The folder is set before NomFichierSettings is called below, so that call does not come back
    // here.
    PbSDossierSettings = PbSDossierApplication + "Settings\\AL3_Relaytone\\";
    const std::string caller = "Lib_Public:NomDossierSettings";
    const std::string settingsFile = NomFichierSettings("", ".Ini");
    // An existing settings file means nothing is moved.
    if (Lib_Systeme::File_Exist(settingsFile, caller, false)) return;
    const std::string oldFile =
        CheckRep(Lib_Systeme::GetWinDir()) + "AL3_Relaytone" + instanceSuffix() + ".Ini";
    if (!Lib_Systeme::File_Exist(oldFile, caller, false)) return;
    Lib_Systeme::File_Copy(oldFile, settingsFile);
    // The old file is deleted only once the copy exists, so a failed copy keeps the only settings
    // file in place.
    if (Lib_Systeme::File_Exist(settingsFile, caller, false)) Lib_Systeme::File_Delete(oldFile, caller);
}

std::string NomFichierSettings(const std::string& suffix, const std::string& extension) {
    // The first call of the process sets the folder, and moves an old settings file, through
    // NomDossierSettings.
    if (VBA::Trim(PbSDossierSettings).empty()) NomDossierSettings();
    return PbSDossierSettings + "AL3_Relaytone" + instanceSuffix() + suffix + extension;
}

void PositionFeuille(PositionedForm& form, const std::string& qualifier) {
    const std::string file = NomFichierSettings("_Positions", ".Ini");
    double left =
        VBA::Val(Lib_Systeme::LectureIni(file, "FrmPos", positionKey(form, "_Left", qualifier), "0"));
    double top = VBA::Val(Lib_Systeme::LectureIni(file, "FrmPos", positionKey(form, "_Top", qualifier), "0"));
    const double screenHeight = form.ScreenHeight();
    // Only a top below the screen or a bottom above 100 twips is corrected. For example, top -5000
    // with height 3000 gives a bottom of -2000, so top becomes 0. Left is corrected only below
    // -20000, and never on the right.
    if (top > screenHeight)
        top = screenHeight / 2;
    else if (top + form.Height() < 100)
        top = 0;
    if (left < -20000) left = 0;
    form.SetLeft(left);
    form.SetTop(top);
}

void PositionFeuilleSauvegarde(const PositionedForm& form, const std::string& qualifier) {
    // A minimised or maximised window saves nothing, so the last normal position stays in the
    // file.
    if (form.WindowState() != 0) return;
    const std::string file = NomFichierSettings("_Positions", ".Ini");
    Lib_Systeme::EcritureIni(file, "FrmPos", positionKey(form, "_Left", qualifier),
                             positionText(form.Left()));
    Lib_Systeme::EcritureIni(file, "FrmPos", positionKey(form, "_Top", qualifier), positionText(form.Top()));
}

}  // namespace Lib_Public
