// The settings window's fixture site.
#include "tests/settings/SettingsSite.h"

#include <algorithm>
#include <sstream>

#include <QUdpSocket>

#include "engine/Frm_MainBis.h"
#include "foundation/DailyLog.h"
#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/SystemQueries.h"
#include "platform/WinPath.h"
#include "settings/FrmSetup.h"
#include "settings/SettingsFlags.h"
#include "tests/settings/SettingsWindows.h"
#include "tests/support/WindowsFiles.h"

namespace settings_test {
namespace fs = std::filesystem;

void SettingsSite::SetUp() {
    PbSDossierApplication = "C:\\Prog\\";
    fs::create_directories(drive.host("C:\\Prog\\"));
    PbLVersionOS = 10;
    support::writeWindowsFile(drive.host("C:\\Prog\\Settings\\AL3_Config.ini"),
                              "[Site]\nDossier_Config_Global=C:\\Config\\\nNbBase=1\n"
                              "[Sites]\nNbBase=1\n");
    PbSDossierConfigBase[0] = "C:\\Config\\";
    PbTBases[0].NbStation = 3;
    for (int s = 0; s < 3; ++s) PbTBases[0].Stations[s].Lib = "Station " + std::to_string(s + 1);
    PbINbLignesUDP = 3;
    PbINbStations = 3;
}

void SettingsSite::TearDown() {
    // Clears the three modified flags so a later test does not start with options already marked
    // as changed.
    OptionsModifiees = OptionsPeripheriquesModifiees = OptionsConvertModifiees = false;
    unloadWindows();
    // Checks existence first so teardown does not create the main window just to unload it.
    if (Frm_MainBis::exists()) Frm_MainBis::get().Unload(platform::forms::vbFormCode);
}

namespace {
// Count of dialog boxes recorded when the windows were last loaded; shared by all fixtures in this
// file.
size_t boxesAtLoad = 0;
}

// The main window is created before the settings window, and the box count is taken only after
// both, so boxes asked while loading are excluded too.
void SettingsSite::loadWindows() {
    Frm_MainBis::get();
    FrmSetup::get();
    boxesAtLoad = platform::dialogs::asked().size();
}

std::vector<platform::dialogs::Asked> SettingsSite::askedSinceLoad() {
    auto asked = platform::dialogs::asked();
    // With 2 boxes at load and 5 now, the first 2 are dropped and 3 returned; if the list is now
    // shorter than the count, all of it is returned.
    if (boxesAtLoad <= asked.size()) asked.erase(asked.begin(), asked.begin() + long(boxesAtLoad));
    return asked;
}

void SettingsSite::unloadWindows() { unloadSettingsWindows(); }

fs::path SettingsSite::programSettings() const {
    return drive.host("C:\\Prog\\Settings\\AL3_Relaytone\\AL3_Relaytone.Ini");
}

fs::path SettingsSite::baseSettings() const { return drive.host("C:\\Config\\AL3_Relaytone.Ini"); }

fs::path SettingsSite::systemFile() const { return drive.host("C:\\Config\\AL3_Systeme.ini"); }

void SettingsSite::writeProgramSettings(const std::string& text) const {
    support::writeWindowsFile(programSettings(), text);
}

void SettingsSite::writeBaseSettings(const std::string& text) const {
    support::writeWindowsFile(baseSettings(), text);
}

// Lines come from the log folder's files in file-name order, then the early buffer, then the file
// buffer.
std::vector<std::string> SettingsSite::logLines() {
    dailylog::waitWritten(10000);  // lines the writer holds are in neither the buffers nor the file
    std::vector<std::string> lines;
    const fs::path folder = platform::winpath::toHost(PbSDossierLog);
    if (!PbSDossierLog.empty() && fs::is_directory(folder)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        // The directory iterator's order is unspecified; sorting gives file-name order.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::istringstream text(support::readWindowsFile(file));
            for (std::string line; std::getline(text, line);) lines.push_back(line);
        }
    }
    for (const auto& line : logbuffers::earlyBuffer()) lines.push_back(line);
    for (const auto& line : logbuffers::fileBuffer()) lines.push_back(line);
    return lines;
}

bool SettingsSite::logged(const std::string& fragment) { return countLogged(fragment) > 0; }

int SettingsSite::countLogged(const std::string& fragment) {
    const auto lines = logLines();
    // A line counts once however many times the fragment occurs in it.
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    }));
}

uint16_t SettingsSite::freeUdpPort() {
    QUdpSocket probe;
    // Port 0 lets the system pick an unused port; the probe closes on return, releasing it.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

}  // namespace settings_test
