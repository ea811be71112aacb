// AL3_Config.ini lookups; the layout is chosen once, on the first call.
#include "foundation/FamilyConfig.h"

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "foundation/SystemQueries.h"
#include "platform/Dialogs.h"
#include "platform/LogText.h"

namespace Lib_Public {
namespace {

const std::string kDefaultBaseFolder = "C:\\Vantremo\\Aerolune\\Config\\";

// Caches the configuration path, so the layout decision and its message happen once per run, or
// again after resetFamilyConfig.
struct Kept {
    bool workedOut = false;
    std::string path;
};
Kept& kept() {
    static Kept k;
    return k;
}

// Section name for a base number, as "Base_" followed by N2S of the number.
std::string baseSection(int16_t base) { return "Base_" + N2S(base, 2, 0, "0"); }
std::string read(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& defaultValue) {
    return Lib_Systeme::LectureIni(file, section, key, defaultValue);
}
// A value of blanks only counts as missing.
bool blank(const std::string& value) { return VBA::Trim(value).empty(); }

}  // namespace

// Clears the cached path and the layout flag, so the next DetermineDossierConfig decides again.
void resetFamilyConfig() {
    kept() = {};
    ConfigParSite = false;
}

// Also sets ConfigParSite as a side effect. The other lookups below branch on that flag, so this
// must be called before them.
std::string DetermineDossierConfig(int16_t /*unused*/) {
    Kept& k = kept();
    if (k.workedOut) return k.path;
    // The OS version is queried only when not yet known (zero).
    if (PbLVersionOS == 0) Lib_Systeme::GetOSDisplayString();
    ConfigParSite = true;
    k.path = PbSDossierApplication + "Settings\\AL3_Config.ini";
    // Versions 6 to 12 skip the existence check. On others a missing file switches to the Vantremo
    // layout and shows a message, yet the path is still cached and returned.
    const bool vistaOrLater = PbLVersionOS >= 6 && PbLVersionOS <= 12;
    if (!vistaOrLater && !Lib_Systeme::File_Exist(k.path, "Lib_Public:DetermineDossierConfig", false)) {
        ConfigParSite = false;
        platform::dialogs::MsgBox("Fichier de configuration non trouvé: \r\n\r\n" + k.path,
                                  platform::dialogs::vbInformation, neighbours::Frm_Main().Caption());
    }
    k.workedOut = true;
    return k.path;
}

// Per site, preferBase sets which section is read first, the base's own or Site, with the other as
// fallback. preferBase is never changed.
std::string DetermineDossierConfig_Bases_Dossier(const std::string& file, int16_t base, bool& preferBase) {
    std::string folder;
    if (!ConfigParSite) {
        // Without the site layout, the base's folder comes only from the Vantremo key "Ini_Base_"
        // plus the base number.
        folder = read(file, "Vantremo", "Ini_Base_" + N2S(base, 2, 0, "0"), "");
    } else if (preferBase) {
        folder = read(file, baseSection(base), "Dossier_Config_Global", kDefaultBaseFolder);
        if (blank(folder)) folder = read(file, "Site", "Dossier_Config_Global", "");
    } else {
        folder = read(file, "Site", "Dossier_Config_Global", "");
        if (blank(folder))
            folder = read(file, baseSection(base), "Dossier_Config_Global", kDefaultBaseFolder);
    }
    // Every branch's result passes through CheckRep.
    return CheckRep(folder);
}

int16_t DetermineDossierConfig_Bases_Nombre(const std::string& file) {
    // A site file assumes one base when NbBase is absent. The Vantremo layout assumes none.
    if (ConfigParSite) return VBA::ValInt(read(file, "Sites", "NbBase", "1"));
    return VBA::ValInt(read(file, "Vantremo", "Nb_Base", "0"));
}

std::string DetermineDossierConfig_Fichier(const std::string& file, int16_t base) {
    const std::string programConfig = PbSDossierApplication + "Config\\";
    std::string folder;
    if (ConfigParSite) {
        folder = read(file, "Site", "Dossier_Config_Global", "");
        TraceLog(-1, -1, -1, "Dossier_Config_Global: " + platform::logtext::visible(folder) + " /A");
        if (blank(folder)) {
            // The base's section is tried only when Site gives nothing. The program's own Config
            // folder is its default.
            folder = CheckRep(read(file, baseSection(base), "Dossier_Config_Global", programConfig));
            TraceLog(-1, -1, -1, "Dossier_Config_Global: " + platform::logtext::visible(folder) + " /B");
        }
    } else {
        // The default "0FF" never equals "ON", so UNC stays off unless the file says ON.
        const bool unc = read(file, "Vantremo", "UNC_Actif", "0FF") == "ON";
        const std::string key = unc ? "INI_AEROLUNE_UNC" : "INI_AEROLUNE";
        folder = CheckRep(read(file, "Vantremo", key, programConfig));
        TraceLog(-1, -1, -1, key + ": " + platform::logtext::visible(folder));
        // When the chosen key gives nothing, the base's own Ini_Base key is the last resort, and
        // its value is logged too.
        if (blank(folder)) {
            const std::string number = N2S(base, 2, 0, "0");
            folder = read(file, "Vantremo", "Ini_Base_" + number, "");
            TraceLog(-1, -1, -1, "Ini_Base_" + number + ": " + platform::logtext::visible(folder));
        }
    }
    return CheckRep(folder);
}

}  // namespace Lib_Public
