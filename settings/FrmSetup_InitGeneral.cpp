// The settings window's folder set-up: base INI folders, zones, their folders, sound folders.
#include "settings/FrmSetup.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "foundation/Conversions.h"
#include "foundation/DailyLog.h"
#include "foundation/FamilyConfig.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "foundation/SystemQueries.h"
#include "platform/LogText.h"
#include "settings/ErrorTrap.h"
#include "settings/IniValues.h"
#include "settings/SettingsFlags.h"

namespace {

// Used as the prefix of every error-trap caller name in this file, giving names such as
// "FrmSetup:InitGeneral".
const std::string kForm = "FrmSetup";
// Only these zones have entries in the per-base tables.
constexpr int16_t kZonesWithFolders = 5;
// The upper bound that NbZones is clamped to after it is read.
constexpr int16_t kZonesMax = 20;

// Each name N gives the INI section Dossiers_Sons_N. The order matters, because a category without
// slot 00 takes the slot 00 of the category before it.
const std::array<const char*, 13> kSoundCategories = {"Mus", "Jin", "Lin", "Rub", "Inf", "Emi", "Ann",
                                                      "Chr", "Spe", "RLT", "Pre", "Pub", "Ext"};

// Returns true for an empty string and for one made only of spaces; other whitespace counts as
// content.
bool isEmpty(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A base without a configuration folder has no AL3_Systeme.ini to read: its defaults hold.
std::string systemFile(int16_t noBase) {
    // The folder is joined to the file name without a separator, so it must already end with one.
    const std::string& dossier = PbSDossierIniBase[noBase];
    return isEmpty(dossier) ? std::string() : dossier + "AL3_Systeme.ini";
}

std::string readFolder(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& fallback) {
    // With no file to read, the fallback is used as is. Either way the value goes through CheckRep
    // before it is returned.
    const std::string value = file.empty() ? fallback : settings::readText(file, section, key, fallback);
    return Lib_Public::CheckRep(value);
}

// Computer names are plain ASCII, compared without regard to case.
bool beginsWith(const std::string& text, const std::string& prefix) {
    // Comparison is byte by byte after tolower. For example, "\\\\STUDIO\\Shared\\" begins with
    // "\\\\studio".
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

void createIfMissing(const std::string& folder, bool warning) {
    // Creation is attempted only when FolderFound reports the folder as absent, and the warning
    // flag is passed on unchanged.
    if (!Lib_Systeme::FolderFound(folder)) Lib_Systeme::VerificationEtCreationRepertoire(folder, warning);
}

}  // namespace

void FrmSetup::InitGeneral() {
    settings::onError(kForm + ":" + "InitGeneral", [this] {
        Lib_Public::TraceLog(-1, -1, -1, "FrmSetup: Init General: Start");
        // The settings folder name is computed only while it is still blank, before settingsFile()
        // is used below.
        if (isEmpty(PbSDossierSettings)) Lib_Public::NomDossierSettings();

        const std::string cfg = Lib_Public::DetermineDossierConfig(1);
        const int16_t nbBases = Lib_Public::DetermineDossierConfig_Bases_Nombre(cfg);
        Lib_Public::TraceLog(-1, -1, -1, "AL3_Config.ini: " + cfg + " |Nb Base: " + std::to_string(nbBases));
        PbSDossierIniBase[0] = Lib_Public::DetermineDossierConfig_Fichier(cfg, 1);
        // With one base or none, every blank base folder copies base 0's folder, so systemFile
        // finds a file for any base number. With several bases, blank entries stay blank and those
        // bases keep their defaults.
        if (nbBases <= 1)
            for (auto& dossier : PbSDossierIniBase)
                if (isEmpty(dossier)) dossier = PbSDossierIniBase[0];

        PbINbZones = settings::readInteger16(settingsFile(), "General_Out", "NbZones", "1");
        // Values outside the range are pulled in: a stored 0 becomes 1 and a stored 25 becomes 20.
        PbINbZones = std::clamp<int16_t>(PbINbZones, 1, kZonesMax);

        createIfMissing(PbSDossierApplication + "Settings\\_Local\\", true);
        // Only the first five zones get folders. For example, NbZones 8 sets up zones 0 to 4 and
        // then logs the warning below.
        const int16_t zones = std::min(PbINbZones, kZonesWithFolders);
        for (int16_t zone = 0; zone < zones; ++zone) InitGeneralDossiers(zone);
        if (PbINbZones > kZonesWithFolders)
            Lib_Public::TraceLog(-1, -1, -1,
                                 "Warning: FrmSetup: Init General: NbZones: " + std::to_string(PbINbZones) +
                                     " |Only zones 1 to 5 have folders, zones 6 and above are "
                                     "left out");

        // This holds a file path, not a folder. It is empty when the current base has no
        // configuration folder, and then every slot reads as empty.
        const std::string systemDir = systemFile(PbINoBase);
        std::array<std::array<std::string, 10>, kSoundCategories.size()> soundFolders;
        for (size_t c = 0; c < kSoundCategories.size(); ++c) {
            const std::string section = std::string("Dossiers_Sons_") + kSoundCategories[c];
            for (int s = 0; s < 10; ++s) {
                // The slot key is the two-digit slot number, "00" to "09".
                const std::string slot = Lib_Public::N2S(s, 2, 0, "0");
                std::string value =
                    systemDir.empty()
                        ? std::string()
                        : Lib_Public::CheckRep(settings::readText(systemDir, section, slot, ""));
                // Only slot 00 gets a default. Mus falls back to C:\AL_Sons\Sons\, and each later
                // category takes the previous category's slot 00, so if Mus 00 is "D:\Mus\" and
                // Jin 00 is absent, Jin 00 becomes "D:\Mus\". Slots 01 to 09 stay empty when
                // absent.
                if (value.empty() && s == 0) value = c > 0 ? soundFolders[c - 1][0] : "C:\\AL_Sons\\Sons\\";
                soundFolders[c][s] = value;
                // Empty slots are not logged.
                if (!value.empty())
                    Lib_Public::TraceLog(-1, -1, -1,
                                         std::string("Sound Folder: ") + kSoundCategories[c] + " " + slot +
                                             ": " + platform::logtext::visible(value));
            }
        }
        Lib_Public::TraceLog(-1, -1, -1, "FrmSetup: Init General: End");
    });
}

void FrmSetup::InitGeneralDossiers(int16_t noBase) {
    // The lambda captures only noBase and writes its results into globals.
    settings::onError(kForm + ":" + "InitGeneralDossiers", [noBase] {
        const std::string computer = Lib_Systeme::ComputerName();
        const std::string file = systemFile(noBase);
        // Each base reads its own section, for example noBase 3 reads "Base_03".
        const std::string section = "Base_" + settings::twoDigits(noBase);

        const std::string local =
            readFolder(file, section, "Dossier_Local", "C:\\Vantremo\\Aerolune\\Settings\\_Local\\");
        // The local folder is created and logged, but it is not kept in any global.
        createIfMissing(local, true);
        Lib_Public::TraceLog(noBase, -1, -1, "Local_Folder: " + platform::logtext::visible(local));

        PbSDossierDataBase[noBase] = readFolder(file, section, "Dossier_Data", "C:\\AL_Data\\");
        createIfMissing(PbSDossierDataBase[noBase], true);
        Lib_Public::TraceLog(noBase, -1, -1,
                             "Data_Folder: " + platform::logtext::visible(PbSDossierDataBase[noBase]));

        // PbSDossierLog is a single global shared by all bases, so each call overwrites it and the
        // value from the last base wins. The parent folder is created before its
        // Histo_AL3_Relaytone subfolder, and both are created without the warning.
        PbSDossierLog = readFolder(file, section, "Dossier_Log", "C:\\AudioLog\\");
        createIfMissing(PbSDossierLog, false);
        PbSDossierLog += "Histo_AL3_Relaytone\\";
        createIfMissing(PbSDossierLog, false);

        std::string shared = readFolder(file, section, "Dossier_Shared", "C:\\Vantremo\\Aerolune\\Shared\\");
        // A UNC path pointing at this computer is turned into a local folder. For example, with
        // computer "STUDIO", "\\\\STUDIO\\Shared\\" is passed to ChangeUNCFolder2LocalFolder.
        const std::string prefixText = "\\\\" + computer;
        if (beginsWith(shared, prefixText))
            shared = Lib_Systeme::ChangeUNCFolder2LocalFolder(shared, computer);
        createIfMissing(shared, true);
        Lib_Public::TraceLog(-1, -1, -1, "Folder_Shared: " + platform::logtext::visible(shared));
    });
}
