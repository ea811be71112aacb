// The base settings file's UDP rows: one receive and one send row per station.
#include "settings/FrmSetup.h"

#include <algorithm>

#include "foundation/Site.h"
#include "settings/ErrorTrap.h"
#include "settings/FrmSetupPeripherique.h"
#include "settings/IniValues.h"
#include "settings/SettingsFlags.h"

namespace {

const std::string kForm = "FrmSetup";
// Rows without a stored port default to this number plus the row index: row 0 gives "96" and row 3
// gives "99".
constexpr int kFirstPort = 96;

// Rows that are neither loaded nor saved are hidden, so that no edit of them is lost.
int firstHiddenRow() { return std::max<int>(0, PbINbLignesUDP); }

// The row count is clamped to the number of receive boxes on the page; for example, 12 configured
// rows with 8 boxes loads 8, and a negative count loads none.
int loadedLines(const FrmSetupPeripherique& page) {
    return std::clamp<int>(PbINbLignesUDP, 0, int(page.TexteUDPIPSource.size()));
}

}  // namespace

// Returns an empty name when the current base's configuration folder is empty or only spaces;
// otherwise the folder is joined directly to AL3_Relaytone.Ini.
std::string FrmSetup::baseSettingsFile() {
    const std::string& dossier = PbSDossierConfigBase[PbINoBase];
    if (dossier.find_first_not_of(' ') == std::string::npos) return {};
    return dossier + "AL3_Relaytone.Ini";
}

void FrmSetup::InitSettingsPeripheriques() {
    using settings::readText;
    const std::string caller = kForm + ":" + "InitSettingsPeripheriques";
    settings::onError(caller, [&] {
        const std::string file = baseSettingsFile();
        auto& page = FrmSetupPeripherique::get();
        const int lineList = loadedLines(page);
        // Row r is labelled with station r of the current base.
        const auto& stations = PbTBases[PbINoBase].Stations;
        for (int r = 0; r < lineList; ++r) {
            const std::string section = "UDP_In_" + settings::twoDigits(r);
            page.CheckUDPInActif[r]->SetCaption(stations[r].Lib);  // as the emission rows are
            page.TexteUDPIPSource[r]->SetText(
                readText(file, section, "IP", page.TexteComputerNameAdresse[1]->Text()));
            page.TexteUDPPortSource[r]->SetText(
                readText(file, section, "Port", std::to_string(kFirstPort + r)));
            settings::setValue(*page.CheckUDPInActif[r], settings::readInteger(file, section, "Actif", "0"),
                               caller);
        }
        // Visibility is set over every row on the page, not only the loaded ones, so rows beyond
        // the configured count are hidden.
        for (size_t r = 0; r < page.TexteUDPIPSource.size(); ++r) {
            const bool visible = int(r) < firstHiddenRow();
            page.TexteUDPIPSource[r]->SetVisible(visible);
            page.TexteUDPPortSource[r]->SetVisible(visible);
            page.CheckUDPInActif[r]->SetVisible(visible);
        }

        for (int r = 0; r < lineList; ++r) {
            const std::string section = "UDP_Out_" + settings::twoDigits(r);
            page.CheckUDPOutActif[r]->SetCaption(stations[r].Lib);
            page.TexteUDPIPCible[r]->SetText(readText(file, section, "IP", ""));
            page.TexteUDPPortCible[r]->SetText(
                readText(file, section, "Port", std::to_string(kFirstPort + r)));
            // The second port has no default and stays blank when absent.
            page.TexteUDPPortBCible[r]->SetText(readText(file, section, "Port2", ""));
            settings::setValue(*page.CheckUDPOutActif[r], settings::readInteger(file, section, "Actif", "0"),
                               caller);
        }
        // This loop covers the send side, sized by the target IP boxes, and also hides each row's
        // sent-data box and send button.
        for (size_t r = 0; r < page.TexteUDPIPCible.size(); ++r) {
            const bool visible = int(r) < firstHiddenRow();
            page.CheckUDPOutActif[r]->SetVisible(visible);
            page.TexteUDPIPCible[r]->SetVisible(visible);
            page.TexteUDPPortCible[r]->SetVisible(visible);
            page.TexteUDPPortBCible[r]->SetVisible(visible);
            page.TexteUDPDonneeEnvoyees[r]->SetVisible(visible);
            page.BtnUDPSend[r]->SetVisible(visible);
        }
    });
    // The flag is cleared after loading, even when the error trap cut the loading short.
    OptionsPeripheriquesModifiees = false;
}

// Saves exactly the rows that loading covers. Rows beyond that count are never written, so their
// existing keys in the file stay as they were.
void FrmSetup::SaveSettingsPeripheriques() {
    settings::Writer writeOut(baseSettingsFile());
    settings::onError(kForm + ":" + "SaveSettingsPeripheriques", [&] {
        auto& page = FrmSetupPeripherique::get();
        const int lineList = loadedLines(page);
        // Receive rows go to UDP_In_NN sections; for example, row 2 is written to "UDP_In_02".
        for (int r = 0; r < lineList; ++r) {
            const std::string section = "UDP_In_" + settings::twoDigits(r);
            writeOut(section, "IP", page.TexteUDPIPSource[r]->Text());
            writeOut(section, "Port", page.TexteUDPPortSource[r]->Text());
            writeOut(section, "Actif", page.CheckUDPInActif[r]->Value());
        }
        for (int r = 0; r < lineList; ++r) {
            const std::string section = "UDP_Out_" + settings::twoDigits(r);
            writeOut(section, "IP", page.TexteUDPIPCible[r]->Text());
            writeOut(section, "Port", page.TexteUDPPortCible[r]->Text());
            writeOut(section, "Port2", page.TexteUDPPortBCible[r]->Text());
            writeOut(section, "Actif", page.CheckUDPOutActif[r]->Value());
        }
    });
    if (writeOut.write())
        OptionsPeripheriquesModifiees = false;
    else
        reportWriteFailure(writeOut, "SaveSettingsPeripheriques");
}
