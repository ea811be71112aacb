// The program settings file: the sound page's output keys and the miscellaneous page's options.
#include "settings/FrmSetup.h"

#include "foundation/Conversions.h"
#include "foundation/NeighbourServices.h"
#include "foundation/SettingsFiles.h"
#include "settings/ErrorTrap.h"
#include "settings/FrmSetupDivers.h"
#include "settings/FrmSetupSon.h"
#include "settings/IniValues.h"
#include "settings/SettingsFlags.h"

namespace {

const std::string kForm = "FrmSetup";
// Each entry of the reboot list is a multiple of this many days.
constexpr int kDaysPerStep = 7;
// This builds items " 007 J" up to " 728 J" (7 × 104). The list index is what gets stored, not the
// day count.
constexpr int kDayChoiceCount = 104;

}  // namespace

// The program settings file name comes from NomFichierSettings with the ".Ini" extension.
std::string FrmSetup::settingsFile() { return Lib_Public::NomFichierSettings("", ".Ini"); }

// Fills the sound and miscellaneous pages from the program settings file. The modified flag is
// cleared afterwards, even when the error trap stopped the loading partway.
void FrmSetup::InitSettings() {
    using settings::readInteger;
    using settings::setValue;
    const std::string caller = kForm + ":" + "InitSettings";
    settings::onError(caller, [&] {
        const std::string file = settingsFile();
        auto& son = FrmSetupSon::get();
        setValue(*son.CheckSoundCard, readInteger(file, "SoundCard", "Active", "1"), caller);
        // The choice is based on the checkbox value just set above, so the nature and device
        // indices are loaded only when the sound card is active.
        if (son.CheckSoundCard->Value() == platform::forms::vbChecked) {
            // A stored index the list cannot take leaves its selection as it was.
            son.ComboNatureTrancheOut[0]->SetListIndex(
                readInteger(file, "General_Out", "Pipe_00_Nature", "0"));
            son.ComboPeripheriqueOut[0]->SetListIndex(readInteger(file, "DirectX_Player_00", "Device", "0"));
        }

        auto& misc = FrmSetupDivers::get();
        // The list is cleared before being refilled so that repeated calls do not duplicate items.
        // It must be filled before setIndex below selects an entry.
        misc.ComboNbJourPoste->Clear();
        for (int i = 1; i <= kDayChoiceCount; ++i)
            misc.ComboNbJourPoste->AddItem(" " + Lib_Public::N2S(kDaysPerStep * i, 3, 0, "0") + " J");
        misc.TexteEmailsAdresses->SetText(settings::readText(file, "Email", "Adresse", ""));
        setValue(*misc.CheckSMTPS, readInteger(file, "Email", "SMTPS", "0"), caller);
        for (size_t i = 0; i < misc.CheckEmail.size(); ++i)
            setValue(*misc.CheckEmail[i], readInteger(file, "Emails", "Err_" + std::to_string(i), "0"),
                     caller);
        setValue(*misc.CheckMiseEnVeille, readInteger(file, "Windows", "RebootVeille", "0"), caller);
        setValue(*misc.CheckMemory, readInteger(file, "Windows", "Memory", "0"), caller);
        setValue(*misc.CheckLaunch, readInteger(file, "Windows", "Launch", "0"), caller);
        // With the default of 5, the sixth item, " 042 J", is selected.
        settings::setIndex(*misc.ComboNbJourPoste, readInteger(file, "Windows", "NbJoursReboot", "5"),
                           caller);
    });
    OptionsModifiees = false;
}

// The Writer gathers every value and writes the file once at the end. The modified flag is cleared
// only when that write succeeds; otherwise the failure is reported.
void FrmSetup::SaveSettings() {
    settings::Writer writeOut(settingsFile());
    settings::onError(kForm + ":" + "SaveSettings", [&] {
        auto& son = FrmSetupSon::get();
        auto& misc = FrmSetupDivers::get();
        if (son.CheckSoundCard->Value() == platform::forms::vbChecked) {
            writeOut("General_Out", "Pipe_00_Nature", son.ComboNatureTrancheOut[0]->ListIndex());
            // The device comes from PbTPipesOut[0].selectedDevice, not from the combo, and is
            // written only when chosenDevice() is true.
            if (son.chosenDevice()) writeOut("DirectX_Player_00", "Device", PbTPipesOut[0].selectedDevice);
        }
        writeOut("Email", "Adresse", misc.TexteEmailsAdresses->Text());
        writeOut("Email", "SMTPS", misc.CheckSMTPS->Value());
        for (size_t i = 0; i < misc.CheckEmail.size(); ++i)
            writeOut("Emails", "Err_" + std::to_string(i), misc.CheckEmail[i]->Value());
        writeOut("Windows", "RebootVeille", misc.CheckMiseEnVeille->Value());
        writeOut("Windows", "Memory", misc.CheckMemory->Value());
        writeOut("Windows", "Launch", misc.CheckLaunch->Value());
        writeOut("Windows", "NbJoursReboot", misc.ComboNbJourPoste->ListIndex());
        writeOut("SoundCard", "Active", son.CheckSoundCard->Value());
    });
    if (writeOut.write())
        OptionsModifiees = false;
    else
        reportWriteFailure(writeOut, "SaveSettings");
}
