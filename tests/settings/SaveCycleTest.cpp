// Saving by changed group, hiding, the unload question, a restart that finds what was saved, and
// what a line break in a box becomes.
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "platform/Dialogs.h"
#include "platform/Window.h"
#include "platform/forms/Form.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetupDivers.h"
#include "settings/FrmSetupPeripherique.h"
#include "settings/FrmSetupSon.h"
#include "settings/SettingsFlags.h"
#include "tests/settings/SettingsSite.h"
#include "tests/support/WindowsFiles.h"

namespace settings_test {
namespace {

namespace dlg = platform::dialogs;
namespace fs = std::filesystem;
using platform::forms::vbChecked;
using platform::forms::vbUnchecked;

// LectureIni on kProgramFile reads the file that program() returns as bytes, and kBaseFile the one
// base() returns.
const std::string kProgramFile = "C:\\Prog\\Settings\\AL3_Relaytone\\AL3_Relaytone.Ini";
const std::string kBaseFile = "C:\\Config\\AL3_Relaytone.Ini";

// The program file begins with a comment line, which a save must leave in place.
const std::string kProgramFixture =
    "; kept as the operator wrote it\n[SoundCard]\nActive=1\n[Email]\nAdresse=old@radio.test\n"
    "[Windows]\nNbJoursReboot=2\n";
// The base file already has one reception row and the cut effect, so the devices and sound groups
// update existing sections.
const std::string kBaseFixture = "[UDP_In_01]\nIP=127.0.0.1\nPort=6100\nActif=0\n[Effet_Cut]\nActive=0\n";

class SaveCycle : public SettingsSite {
protected:
    // Every test starts from these two files; each test loads the windows itself, after any change
    // it makes to them.
    void SetUp() override {
        SettingsSite::SetUp();
        writeProgramSettings(kProgramFixture);
        writeBaseSettings(kBaseFixture);
    }
    // Raw bytes let a test check that a file was not touched at all, not just that its keys are
    // equal.
    std::string program() const { return support::readBytes(programSettings()); }
    std::string base() const { return support::readBytes(baseSettings()); }
};

// Three groups are marked apart: OptionsModifiees for the program file, and
// OptionsPeripheriquesModifiees and OptionsConvertModifiees for the base file. A save writes only
// the marked ones.
TEST_F(SaveCycle, OnlyTheMarkedGroupIsWritten) {
    loadWindows();
    const std::string baseBefore = base();
    FrmSetupDivers::get().TexteEmailsAdresses->SetText("new@radio.test");
    EXPECT_TRUE(OptionsModifiees);
    EXPECT_FALSE(OptionsPeripheriquesModifiees || OptionsConvertModifiees);
    FrmSetup::get().CommandSave_Click();
    EXPECT_FALSE(OptionsModifiees);
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "Email", "Adresse"), "new@radio.test");
    EXPECT_EQ(base(), baseBefore);

    const std::string programBefore = program();
    // Index 0 of the target rows is section UDP_Out_01.
    FrmSetupPeripherique::get().TexteUDPPortCible[0]->SetText("7000");
    EXPECT_TRUE(OptionsPeripheriquesModifiees);
    // The menu's save must behave like the button's.
    FrmSetup::get().MnuMainSave_Click();
    EXPECT_FALSE(OptionsPeripheriquesModifiees);
    EXPECT_EQ(Lib_Systeme::LectureIni(kBaseFile, "UDP_Out_01", "Port"), "7000");
    EXPECT_EQ(program(), programBefore);

    // This snapshot is taken after the devices save, so the sound group's change is seen on its
    // own.
    const std::string baseAfterRows = base();
    FrmSetupSon::get().TexteEffetNormalisationMax->SetText("11");
    EXPECT_TRUE(OptionsConvertModifiees);
    FrmSetup::get().CommandSave_Click();
    EXPECT_EQ(Lib_Systeme::LectureIni(kBaseFile, "Effet_Normalisation", "ValeurMax"), "11");
    EXPECT_EQ(program(), programBefore);
    EXPECT_NE(base(), baseAfterRows);
    // The operator's comment and the other lines stay.
    EXPECT_NE(program().find("; kept as the operator wrote it"), std::string::npos);
}

TEST_F(SaveCycle, EachGroupWritesItsKeys) {
    // With both files removed, the loaded windows start from their defaults, so every key below
    // was written by the save, not kept from a file.
    fs::remove(programSettings());
    fs::remove(baseSettings());
    loadWindows();
    auto& misc = FrmSetupDivers::get();
    misc.CheckEmail[5]->SetValue(vbChecked);
    misc.CheckLaunch->SetValue(vbChecked);
    // List index 9 is stored as NbJoursReboot 9.
    misc.ComboNbJourPoste->SetListIndex(9);
    auto& page = FrmSetupPeripherique::get();
    // Index 1 is the second target row, which is stored in UDP_Out_02.
    page.TexteUDPIPCible[1]->SetText("10.0.0.2");
    auto& son = FrmSetupSon::get();
    son.OptionEffetTrim[1]->SetValue(true);
    son.SliderEffetNormalisation[1]->SetValue(-3);
    FrmSetup::get().CommandSave_Click();

    const struct {
        const std::string& file;
        const char *section, *key, *value;
    } keys[] = {
        {kProgramFile, "SoundCard", "Active", "1"},
        {kProgramFile, "General_Out", "Pipe_00_Nature", "0"},
        // No device was found and the operator picked none: nothing to store.
        {kProgramFile, "DirectX_Player_00", "Device", "<missing>"},
        {kProgramFile, "Email", "Adresse", ""},
        {kProgramFile, "Email", "SMTPS", "0"},
        {kProgramFile, "Emails", "Err_0", "0"},
        {kProgramFile, "Emails", "Err_5", "1"},
        {kProgramFile, "Windows", "RebootVeille", "0"},
        {kProgramFile, "Windows", "Memory", "0"},
        {kProgramFile, "Windows", "Launch", "1"},
        {kProgramFile, "Windows", "NbJoursReboot", "9"},
        {kBaseFile, "UDP_In_01", "Port", "96"},
        {kBaseFile, "UDP_In_03", "Actif", "0"},
        {kBaseFile, "UDP_Out_02", "IP", "10.0.0.2"},
        {kBaseFile, "UDP_Out_03", "Port", "98"},
        {kBaseFile, "UDP_Out_03", "Port2", ""},
        {kBaseFile, "Effet_Cut", "Silence", "1"},
        {kBaseFile, "Effet_Cut", "SeuildB", "-50"},
        {kBaseFile, "Effet_Normalisation", "Nature", "0"},
        {kBaseFile, "Effet_Normalisation", "ValeurFixe", "-3"},
        {kBaseFile, "Effet_Normalisation", "ValeurMax", "8"},
    };
    // "<missing>" is the default that LectureIni returns for an absent key, so an expected
    // "<missing>" means the key must not be in the file.
    for (const auto& k : keys)
        EXPECT_EQ(Lib_Systeme::LectureIni(k.file, k.section, k.key, "<missing>"), k.value)
            << k.section << "/" << k.key;
    // Rows beyond the station count are never written.
    EXPECT_EQ(Lib_Systeme::LectureIni(kBaseFile, "UDP_In_04", "Port", "<missing>"), "<missing>");
    // NbZones is never written by the save.
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "General_Out", "NbZones", "<missing>"), "<missing>");
}

TEST_F(SaveCycle, WithTheSoundCardOffItsOutputKeysStayAsTheFileHasThem) {
    writeProgramSettings(
        "[SoundCard]\nActive=1\n[General_Out]\nPipe_00_Nature=2\n"
        "[DirectX_Player_00]\nDevice=4\n");
    loadWindows();
    // Unchecking the sound card marks the program group, yet the pipe nature and device keys must
    // stay as the file had them.
    FrmSetupSon::get().CheckSoundCard->SetValue(vbUnchecked);
    EXPECT_TRUE(OptionsModifiees);
    FrmSetup::get().CommandSave_Click();
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "SoundCard", "Active"), "0");
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "General_Out", "Pipe_00_Nature"), "2");
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "DirectX_Player_00", "Device"), "4");
}

// No device found (as here): the device list stays empty and the pipe's device is not one the
// operator or the program chose, so neither a save nor the forced restart's writes it.
TEST_F(SaveCycle, WithoutASoundDeviceTheStoredDeviceStaysAcrossSavesAndTheForcedRestart) {
    writeProgramSettings(
        "[SoundCard]\nActive=1\n[General_Out]\nPipe_00_Nature=1\n"
        "[DirectX_Player_00]\nDevice=3\n");
    loadWindows();
    // No device was found, so the output list is empty and offers nothing the save could store.
    ASSERT_EQ(FrmSetupSon::get().ComboPeripheriqueOut[0]->ListCount(), 0);
    FrmSetupDivers::get().TexteEmailsAdresses->SetText("ops@radio.test");
    FrmSetup::get().CommandSave_Click();
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "Email", "Adresse"), "ops@radio.test");
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "DirectX_Player_00", "Device"), "3");
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "General_Out", "Pipe_00_Nature"), "1");

    FrmSetupDivers::get().CheckLaunch->SetValue(vbChecked);
    // With a forced restart, unloadWindows saves without asking; Launch 1 shows that this save
    // happened, while the stored device 3 stays.
    PbBRelanceForcee = true;
    unloadWindows();
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "Windows", "Launch"), "1");
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "DirectX_Player_00", "Device"), "3");
}

// Each case sets whether a change is made, whether the restart is forced, the queued answer,
// whether the question must be asked, whether the program file must change, and whether a stop by
// signal is under way.
TEST_F(SaveCycle, UnloadAsksOnlyWhenAGroupIsMarked) {
    const struct {
        const char* name;
        bool change;
        bool forced;
        const char* answer;
        bool asked;
        bool saved;
        bool unattendedStop = false;  // nobody answers: the stored settings stay as they were
    } cases[] = {
        {"nothing changed", false, false, "yes", false, false},
        {"changed, yes", true, false, "yes", true, true},
        {"changed, no", true, false, "no", true, false},
        {"changed, forced restart", true, true, "no", false, true},
        {"changed, stop by signal", true, false, "yes", true, false, true},
        {"changed, forced restart, stop by signal", true, true, "no", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each turn rewrites the program file and clears the dialog record, so one case's save
        // cannot leak into the next.
        writeProgramSettings(kProgramFixture);
        dlg::reset();
        PbBRelanceForcee = c.forced;
        loadWindows();
        // Checking the standby box marks the program group.
        if (c.change) FrmSetupDivers::get().CheckMiseEnVeille->SetValue(vbChecked);
        const std::string before = program();
        // The caption is read before the unload because the expected question title and stop line
        // both contain it.
        const std::string caption = FrmSetup::get().Caption();
        // In the forced cases no question is expected, so the queued answer is left unused.
        dlg::queueAnswers({c.answer});
        // Shared with the report, which may outlive this turn of the loop.
        const auto stopLines = std::make_shared<std::vector<std::string>>();
        if (c.unattendedStop) {
            dlg::setStopReport([stopLines](const std::string& line) { stopLines->push_back(line); });
            // Once a stop has begun, no box is shown: the question goes to the stop report and is
            // answered no, which keeps the stored settings.
            dlg::beginStop("Stop by signal");
        }
        // Unloading by code goes through in every case, whatever the answer.
        ASSERT_TRUE(FrmSetup::get().Unload(platform::forms::vbFormCode));
        if (c.unattendedStop && c.asked) {
            // The report line joins the caption and the question with " | ".
            EXPECT_EQ(*stopLines,
                      std::vector<std::string>{"Warning: Stop by signal: box not shown, the answer that "
                                               "keeps the stored settings (no): " +
                                               caption + " | Voulez-vous enregistrer les options ?"});
        }
        const auto asked = askedSinceLoad();
        // A question still counts as asked during a stop, even though no box appeared.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked[0].text, "Voulez-vous enregistrer les options ?");
            EXPECT_EQ(asked[0].title, caption);
        }
        // A changed file shows that the save ran: "yes" saves, "no" and the unattended stop keep
        // the file, and a forced restart saves without asking.
        EXPECT_EQ(program() != before, c.saved);
        // After the unload, every group mark and the loaded flag are cleared, whichever way the
        // question went.
        EXPECT_FALSE(OptionsModifiees || OptionsPeripheriquesModifiees || OptionsConvertModifiees);
        EXPECT_FALSE(PbBFrmSetupChargee);
        // Unloading at the end of each turn lets the next turn load fresh windows.
        unloadWindows();
    }
}

TEST_F(SaveCycle, FermerAndTheCloseBoxOnlyHide) {
    loadWindows();
    auto& window = FrmSetup::get();
    window.Show();
    FrmSetupDivers::get().CheckSMTPS->SetValue(vbChecked);
    // Fermer only hides the window; the change stays marked and nothing is asked.
    window.CommandFermer_Click();
    EXPECT_FALSE(window.Visible());
    EXPECT_TRUE(OptionsModifiees);
    window.Show();
    // Closing from the control menu is refused and also just hides the window, so it stays loaded
    // with its change pending.
    EXPECT_FALSE(window.Unload(platform::forms::vbFormControlMenu));
    EXPECT_FALSE(window.Visible());
    EXPECT_TRUE(window.Loaded());
    EXPECT_TRUE(PbBFrmSetupChargee);
    EXPECT_TRUE(OptionsModifiees);
    EXPECT_TRUE(askedSinceLoad().empty());
}

TEST_F(SaveCycle, AWriteThatFailsKeepsTheGroupMarked) {
    loadWindows();
    // A folder where the file should be: no write can succeed.
    fs::remove(programSettings());
    // A directory where the file should be makes every write to it fail.
    fs::create_directory(programSettings());
    FrmSetupDivers::get().CheckLaunch->SetValue(vbChecked);
    FrmSetup::get().CommandSave_Click();
    // A failed write leaves the group marked, so a later save tries again.
    EXPECT_TRUE(OptionsModifiees);
    EXPECT_TRUE(logged("Err: Settings: Unable to write: " + kProgramFile));
    EXPECT_TRUE(askedSinceLoad().empty());  // hidden window: no box

    // With the window shown, the failure is reported in a box that names the file and the first
    // failing key.
    FrmSetup::get().Show();
    FrmSetup::get().CommandSave_Click();
    EXPECT_TRUE(OptionsModifiees);
    ASSERT_EQ(askedSinceLoad().size(), 1u);
    EXPECT_NE(askedSinceLoad()[0].text.find(kProgramFile), std::string::npos);
    // The first write that failed, named; the others were not tried.
    EXPECT_NE(askedSinceLoad()[0].text.find("[General_Out] Pipe_00_Nature: accès refusé.\r\n"),
              std::string::npos)
        << askedSinceLoad()[0].text;
    // One failed write is logged per save attempt: one from the hidden save and one from the shown
    // save, making 2.
    EXPECT_EQ(countLogged("Err: EcritureIni: Unable to write: "), 2);

    // Once the directory is gone, the same pending change saves and clears its mark.
    fs::remove(programSettings());
    FrmSetup::get().CommandSave_Click();
    EXPECT_FALSE(OptionsModifiees);
    EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "Windows", "Launch"), "1");
}

// As an operator pastes: the whole text replaced by the clipboard's.
void paste(platform::forms::TextBox& box, const std::string& text) {
    // The clipboard is set first; selecting all makes the paste replace the box's whole text.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    box.selectAll();
    box.paste();
}

TEST_F(SaveCycle, AnAddressPastedWithALineBreakIsSavedAsItsFirstLineAndFoundAfterARestart) {
    loadWindows();
    FrmSetup::get().Show();
    auto& misc = FrmSetupDivers::get();
    // A trailing CR LF must be cut off; the address below checks the same for a bare LF.
    paste(*misc.TexteEmailsAdresses, "regie@radio.fr\r\n");
    misc.CheckSMTPS->SetValue(vbChecked);
    auto& page = FrmSetupPeripherique::get();
    // A free port lets the reception row bind once it is made active.
    const std::string port = std::to_string(freeUdpPort());
    paste(*page.TexteUDPIPSource[1], "127.0.0.1\n");
    paste(*page.TexteUDPPortSource[1], port + "\r\n");
    page.CheckUDPInActif[1]->SetValue(vbChecked);
    // Activating the row binds it, which disables its address box.
    EXPECT_FALSE(page.TexteUDPIPSource[1]->Enabled()) << "the row is bound";
    FrmSetup::get().CommandSave_Click();
    EXPECT_FALSE(OptionsModifiees || OptionsPeripheriquesModifiees);
    EXPECT_TRUE(askedSinceLoad().empty());
    EXPECT_FALSE(logged("Err: Settings:"));
    unloadWindows();

    // Loading again reads only what the save put in the files.
    loadWindows();
    EXPECT_EQ(FrmSetupDivers::get().TexteEmailsAdresses->Text(), "regie@radio.fr");
    EXPECT_EQ(FrmSetupDivers::get().CheckSMTPS->Value(), vbChecked);
    auto& reloaded = FrmSetupPeripherique::get();
    EXPECT_EQ(reloaded.TexteUDPIPSource[1]->Text(), "127.0.0.1");
    EXPECT_EQ(reloaded.TexteUDPPortSource[1]->Text(), port);
    EXPECT_EQ(reloaded.CheckUDPInActif[1]->Value(), vbChecked);
    EXPECT_FALSE(reloaded.TexteUDPIPSource[1]->Enabled()) << "bound again at the start";
}

// A value the file cannot hold (set by the code, the only way one still comes in) keeps its whole
// group out of the file: no half-saved change. The box names the key and why; the group stays
// to be saved once the value is put right.
TEST_F(SaveCycle, AValueTheFileCannotHoldKeepsItsGroupOutOfTheFileAndIsNamed) {
    // Each case gives the box to fill, another change in the same group, the file and key that the
    // box must name, and that group's mark.
    const struct {
        const char* name;
        std::function<platform::forms::TextBox&()> box;
        std::function<void()> otherChange;
        std::string file;
        const char* key;
        std::function<bool()> marked;
    } cases[] = {{"an address of Emails", []() -> auto& {return *FrmSetupDivers::get().TexteEmailsAdresses;
}
, [] { FrmSetupDivers::get().CheckSMTPS->SetValue(vbChecked); }, kProgramFile, "[Email] Adresse",
    [] { return OptionsModifiees; }
}  // namespace
, {"a reception address", []() -> auto& {return *FrmSetupPeripherique::get().TexteUDPIPSource[0];
}  // namespace settings_test
, [] { FrmSetupPeripherique::get().TexteUDPPortSource[0]->SetText("6200"); }, kBaseFile, "[UDP_In_01] IP",
    [] { return OptionsPeripheriquesModifiees; }
}
,
}
;
// The files carry over from one case to the next, so each case takes its snapshot after loading.
for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loadWindows();
    FrmSetup::get().Show();
    const std::string programBefore = program(), baseBefore = base();
    // On its own the other change would be saved; the refusal must keep it out as well.
    c.otherChange();
    // SetText goes round the paste handling, so the line break reaches the value.
    c.box().SetText("127.0.0.1\r\nregie@radio.fr");
    FrmSetup::get().CommandSave_Click();
    // Neither file changes: the refused value keeps its whole group out, and the other file has
    // nothing marked.
    EXPECT_EQ(program(), programBefore);
    EXPECT_EQ(base(), baseBefore);
    EXPECT_TRUE(c.marked());
    ASSERT_EQ(askedSinceLoad().size(), 1u);
    // The box names the file, the key as [section] key and the reason, then says that nothing was
    // saved to that file.
    EXPECT_EQ(askedSinceLoad()[0].text, "Impossible d'enregistrer les options dans le fichier:\r\n\r\n" +
                                            c.file + "\r\n\r\n" + c.key +
                                            ": la valeur contient un saut de ligne.\r\n\r\n"
                                            "Rien n'a été enregistré dans ce fichier: corrigez la valeur "
                                            "et enregistrez à nouveau.");
    EXPECT_TRUE(
        logged("Err: Settings: Value refused: " + c.file + " " + c.key + " |Line break in the value"));

    // With a single-line value, the same pending group saves and clears its mark.
    c.box().SetText("127.0.0.1");
    FrmSetup::get().CommandSave_Click();
    EXPECT_FALSE(c.marked());
    EXPECT_NE(c.file == kProgramFile ? program() : base(),
              c.file == kProgramFile ? programBefore : baseBefore);
    unloadWindows();
}
// SMTPS and the port come from the other changes, saved together with the corrected values; the
// address box was corrected to the single-line text.
EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "Email", "SMTPS"), "1");
EXPECT_EQ(Lib_Systeme::LectureIni(kProgramFile, "Email", "Adresse"), "127.0.0.1");
EXPECT_EQ(Lib_Systeme::LectureIni(kBaseFile, "UDP_In_01", "Port"), "6200");
}

// The main window as the save sees it: each pointer change, with the boxes asked by then and
// whether a pointer was forced on the whole application.
struct PointerWitness : neighbours::Frm_MainServices, platform::Window {
    // One recorded pointer change holds its shape, how many boxes had been asked by then, and
    // whether the application had an override cursor.
    struct Change {
        int shape;
        size_t boxes;
        bool applicationWide;
    };
    std::vector<Change> changes;
    // Returning itself makes the save set its pointer on this witness.
    platform::Window* MainWindow() override { return this; }
    void SetTopmost(bool) override {}
    void SetMousePointer(int shape) override {
        // The box count and the override cursor are read at the moment of the change, which tells
        // whether the box came before or after it.
        changes.push_back({shape, dlg::asked().size(), QApplication::overrideCursor() != nullptr});
    }
};

TEST_F(SaveCycle, TheHourglassIsTheMainWindowsAndLeavesAFailureBoxTheNormalPointer) {
    loadWindows();
    PointerWitness main;
    // The witness is registered as the main window so the save finds it, and it is unregistered
    // right after the save, before the local witness is destroyed.
    neighbours::registerFrm_Main(&main);
    fs::remove(programSettings());
    fs::create_directory(programSettings());  // no write can succeed
    FrmSetup::get().Show();
    FrmSetupDivers::get().CheckLaunch->SetValue(vbChecked);
    const size_t before = dlg::asked().size();
    FrmSetup::get().CommandSave_Click();
    neighbours::registerFrm_Main(nullptr);

    ASSERT_EQ(dlg::asked().size(), before + 1);  // the failure box
    // There are exactly two pointer changes: the hourglass before any box, and the default pointer
    // only after the failure box was counted.
    ASSERT_EQ(main.changes.size(), 2u);
    EXPECT_EQ(main.changes[0].shape, platform::forms::vbHourglass);
    EXPECT_EQ(main.changes[0].boxes, before);
    EXPECT_EQ(main.changes[1].shape, platform::forms::vbDefault);
    EXPECT_EQ(main.changes[1].boxes, before + 1);
    // Neither change came with an application-wide override cursor.
    EXPECT_FALSE(main.changes[0].applicationWide || main.changes[1].applicationWide);
}

TEST_F(SaveCycle, ARestartFindsWhatWasSaved) {
    loadWindows();
    auto& misc = FrmSetupDivers::get();
    // The é in the address checks that a character beyond ASCII comes back whole after the
    // restart.
    misc.TexteEmailsAdresses->SetText("é@radio.test");
    misc.CheckEmail[2]->SetValue(vbChecked);
    // List index 0, the first entry, must come back as itself and not as an unset list.
    misc.ComboNbJourPoste->SetListIndex(0);
    auto& page = FrmSetupPeripherique::get();
    page.TexteUDPIPSource[2]->SetText("127.0.0.2");
    page.TexteUDPPortSource[2]->SetText("6200");
    page.CheckUDPOutActif[1]->SetValue(vbChecked);
    auto& son = FrmSetupSon::get();
    son.CheckEffetCutFin->SetValue(vbChecked);
    son.OptionEffetNormalise[2]->SetValue(true);
    FrmSetup::get().CommandSave_Click();
    unloadWindows();

    loadWindows();
    EXPECT_EQ(FrmSetupDivers::get().TexteEmailsAdresses->Text(), "é@radio.test");
    EXPECT_EQ(FrmSetupDivers::get().CheckEmail[2]->Value(), vbChecked);
    EXPECT_EQ(FrmSetupDivers::get().ComboNbJourPoste->ListIndex(), 0);
    EXPECT_EQ(FrmSetupPeripherique::get().TexteUDPIPSource[2]->Text(), "127.0.0.2");
    EXPECT_EQ(FrmSetupPeripherique::get().TexteUDPPortSource[2]->Text(), "6200");
    EXPECT_EQ(FrmSetupPeripherique::get().CheckUDPOutActif[1]->Value(), vbChecked);
    EXPECT_EQ(FrmSetupSon::get().CheckEffetCutFin->Value(), vbChecked);
    EXPECT_TRUE(FrmSetupSon::get().OptionEffetNormalise[2]->Value());
}

}  // namespace
}  // namespace settings_test
