// LectureIni / EcritureIni over real files, the settings-file path rule and the window positions.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ConversionsVba.h"
#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "foundation/SystemQueries.h"
#include "tests/support/ForeignLock.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace fs = std::filesystem;
using Lib_Systeme::EcritureIni;
using Lib_Systeme::LectureIni;

namespace {

class SettingsFiles : public support::SiteTest {
protected:
    // Each test starts from the fixed application folder, an empty settings-folder cache and
    // instance 0. NomFichierSettings fills PbSDossierSettings on its first call, so clearing it
    // makes every test rebuild the folder instead of inheriting the one a previous test left in
    // these globals.
    void SetUp() override {
        PbSDossierApplication = "C:\\Relaytone\\";
        PbSDossierSettings.clear();
        PbINoInstance = 0;
    }
};

// A form whose name, position, window state and screen height are plain fields. PositionFeuille
// and PositionFeuilleSauvegarde read and set these fields, so the tests can check the results
// without a real window.
class FakeForm : public Lib_Public::PositionedForm {
public:
    std::string name = "FrmSetup";
    // The position cases below are computed against these defaults: a 2000-high form on an
    // 11520-high screen, starting at 0,0.
    double left = 0, top = 0, height = 2000, screenHeight = 11520;
    // State 0 is the only state that saves a position; OnlyANormalWindowSavesItsPlace shows 1 and
    // 2 leave the stored value alone.
    int16_t state = 0;
    std::string Name() const override { return name; }
    double Left() const override { return left; }
    double Top() const override { return top; }
    double Height() const override { return height; }
    void SetLeft(double v) override { left = v; }
    void SetTop(double v) override { top = v; }
    int16_t WindowState() const override { return state; }
    double ScreenHeight() const override { return screenHeight; }
};

}  // namespace

TEST_F(SettingsFiles, RefusedNamesNeverTouchTheDisk) {
    // a.ini exists with K=stored. A refused name that had its bad character dropped and landed on
    // a.ini would read "stored" instead of the default.
    support::writeWindowsFile(drive.host("C:\\Cfg\\a.ini"), "[S]\nK=stored\n");
    // Each name holds one character a Windows file name cannot carry: ?, *, a double quote or |.
    // Each must make the read return its default and the write return false.
    for (const char* bad : {"C:\\Cfg\\a?.ini", "C:\\Cfg\\*.ini", "C:\\Cfg\\\"a\".ini", "C:\\Cfg\\a|b.ini"}) {
        EXPECT_EQ(LectureIni(bad, "S", "K", "dflt"), "dflt") << bad;
        EXPECT_FALSE(EcritureIni(bad, "S", "K", "v")) << bad;
    }
    // '?' is a legal character in a host file name, so this checks that the refused write created
    // no file on disk under the name it was given.
    EXPECT_FALSE(fs::exists(drive.root() / "Cfg" / "a?.ini"));
    // The check accepts an empty name and spaces inside folder names; only the forbidden
    // characters make a name incorrect.
    EXPECT_TRUE(Lib_Public::NomFichierCorrect(""));
    EXPECT_TRUE(Lib_Public::NomFichierCorrect("C:\\A dir\\x.ini"));
}

// Section and key match without regard to case (BASE_00, dossier_log), and spaces around '=' are
// trimmed from the value read back. A missing key with no default gives an empty string.
TEST_F(SettingsFiles, ReadsWindowsFilesAndWritesThemBack) {
    const fs::path host = drive.host("C:\\Cfg\\AL3_Systeme.ini");
    support::writeWindowsFile(host, "[Base_00]\nDossier_Log = C:\\AudioLog\n; kept\n[Other]\nx=1\n");
    EXPECT_EQ(LectureIni("C:\\Cfg\\AL3_Systeme.ini", "BASE_00", "dossier_log", "C:\\"), "C:\\AudioLog");
    EXPECT_EQ(LectureIni("C:\\Cfg\\AL3_Systeme.ini", "Base_00", "Missing"), "");
    // A new key is appended at the end of its section, before the next section header. The comment
    // line and the spacing of the existing line are kept byte for byte, and the accented value
    // reads back unchanged.
    EXPECT_TRUE(EcritureIni("C:\\Cfg\\AL3_Systeme.ini", "Base_00", "Nom", "Été"));
    EXPECT_EQ(support::readWindowsFile(host),
              "[Base_00]\nDossier_Log = C:\\AudioLog\n; kept\nNom=Été\n[Other]\nx=1\n");
    EXPECT_EQ(LectureIni("C:\\Cfg\\AL3_Systeme.ini", "Base_00", "Nom"), "Été");
}

// A write creates every missing folder on the path, three levels here. A later write to a
// read-only file still succeeds and replaces the value.
TEST_F(SettingsFiles, WriteCreatesTheFolderAndClearsReadOnly) {
    EXPECT_TRUE(EcritureIni("C:\\New\\Deep\\Folder\\x.ini", "S", "K", "1"));
    EXPECT_EQ(LectureIni("C:\\New\\Deep\\Folder\\x.ini", "S", "K"), "1");

    const fs::path host = drive.host("C:\\New\\Deep\\Folder\\x.ini");
    // Removing the owner's write bit makes the file read-only on the host before the second write.
    fs::permissions(host, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_TRUE(EcritureIni("C:\\New\\Deep\\Folder\\x.ini", "S", "K", "2"));
    EXPECT_EQ(LectureIni("C:\\New\\Deep\\Folder\\x.ini", "S", "K"), "2");
}

// A file the user may write in a folder he may not: written in place, as Windows does. What
// still cannot be written leaves a line, since most callers ignore the result.
TEST_F(SettingsFiles, WritesInAReadOnlyFolderAndLogsWhatCannotBeWritten) {
    // The file stays writable but its folder loses every write bit. An existing file must then be
    // rewritten in place, because nothing new can be created beside it.
    const fs::path host = drive.host("C:\\Program Files\\Cfg\\AL3_Player.ini");
    support::writeWindowsFile(host, "[Planning]\nLundi=1\n");
    fs::permissions(host.parent_path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Emptied so the check after the write sees only what this write logged.
    logbuffers::earlyBuffer().clear();
    EXPECT_TRUE(EcritureIni("C:\\Program Files\\Cfg\\AL3_Player.ini", "Planning", "Mardi", "2"));
    EXPECT_EQ(support::readWindowsFile(host), "[Planning]\nLundi=1\nMardi=2\n");
    EXPECT_TRUE(logbuffers::earlyBuffer().empty());

    // A new file cannot be created in that folder, so the write returns false and must leave an
    // error line.
    EXPECT_FALSE(EcritureIni("C:\\Program Files\\Cfg\\New.ini", "S", "K", "1"));
    // The folder gets its owner rights back before the existence check.
    fs::permissions(host.parent_path(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(host.parent_path() / "New.ini"));
    bool logged = false;
    // The expected line carries the Windows path, the section in brackets, the key, then the
    // reason after '|'.
    for (const std::string& line : logbuffers::earlyBuffer())
        logged |= line.find(
                      "Err: EcritureIni: Unable to write: C:\\Program Files\\Cfg\\New.ini [S] K "
                      "|Access denied") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(SettingsFiles, ABareNameIsAFileOfTheWindowsFolder) {
    // The Windows folder must not exist yet, so this write has to create it.
    ASSERT_FALSE(fs::exists(drive.host("C:\\Windows")));  // made on the way, as any folder
    // A name with no folder resolves into C:\Windows, not the process's current folder. The read
    // with a lower-case name finds the same file.
    EXPECT_TRUE(EcritureIni("Relaytone.ini", "S", "K", "1"));
    EXPECT_EQ(support::readWindowsFile(drive.host("C:\\Windows\\Relaytone.ini")), "[S]\nK=1\n");
    EXPECT_EQ(LectureIni("relaytone.ini", "S", "K", "dflt"), "1");
    EXPECT_FALSE(fs::exists(fs::current_path() / "Relaytone.ini"));
}

// A section or key made only of spaces is refused. So is a value with a line break, which would
// otherwise write a new "[lines]" section into the file. All three writes fail, the file is
// unchanged, and an EcritureIni error is logged.
TEST_F(SettingsFiles, BlankNamesAndLineBreaksAreRefused) {
    const fs::path host = drive.host("C:\\Cfg\\a.ini");
    support::writeWindowsFile(host, "[S]\nK=stored\n");
    EXPECT_FALSE(EcritureIni("C:\\Cfg\\a.ini", "   ", "K", "v"));
    EXPECT_FALSE(EcritureIni("C:\\Cfg\\a.ini", "S", "  ", "v"));
    EXPECT_FALSE(EcritureIni("C:\\Cfg\\a.ini", "S", "K", "two\r\n[lines]"));
    EXPECT_EQ(support::readWindowsFile(host), "[S]\nK=stored\n");
    bool logged = false;
    for (const std::string& line : logbuffers::earlyBuffer())
        logged = logged || line.find("Err: EcritureIni") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(SettingsFiles, LongValuesComeBackCut) {
    // 300 characters are written, but a read returns only the first 254.
    EXPECT_TRUE(EcritureIni("C:\\Cfg\\a.ini", "S", "K", std::string(300, 'v')));
    EXPECT_EQ(LectureIni("C:\\Cfg\\a.ini", "S", "K"), std::string(254, 'v'));
}

// The name is <application folder>Settings\<base>\<base>, then _<n> when the instance number n is
// not 0, then the suffix and the extension. With instance 3 and "_Positions" this gives
// AL3_Relaytone_3_Positions.Ini. The call also records the settings folder in PbSDossierSettings.
TEST_F(SettingsFiles, SettingsPathFollowsTheInstance) {
    EXPECT_EQ(Lib_Public::NomFichierSettings("", ".Ini"),
              "C:\\Relaytone\\Settings\\AL3_Relaytone\\AL3_Relaytone.Ini");
    EXPECT_EQ(PbSDossierSettings, "C:\\Relaytone\\Settings\\AL3_Relaytone\\");
    EXPECT_EQ(PbTInfoVersionOS.platformId, 2u);
    PbINoInstance = 3;
    EXPECT_EQ(Lib_Public::NomFichierSettings("", ".Ini"),
              "C:\\Relaytone\\Settings\\AL3_Relaytone\\AL3_Relaytone_3.Ini");
    EXPECT_EQ(Lib_Public::NomFichierSettings("_Positions", ".Ini"),
              "C:\\Relaytone\\Settings\\AL3_Relaytone\\AL3_Relaytone_3_Positions.Ini");
}

// Only the old file under C:\Windows exists for instance 2. Resolving the settings name moves it
// into the settings folder, so the value reads back from the new path and the old file is gone.
TEST_F(SettingsFiles, OldSettingsFileMovesOutOfTheWindowsFolder) {
    PbINoInstance = 2;
    const fs::path old = drive.host("C:\\Windows\\AL3_Relaytone_2.Ini");
    support::writeWindowsFile(old, "[Email]\nAdresse=ops@example.org\n");
    const std::string settings = Lib_Public::NomFichierSettings("", ".Ini");
    EXPECT_EQ(LectureIni(settings, "Email", "Adresse"), "ops@example.org");
    EXPECT_FALSE(fs::exists(old));
}

// When both files exist nothing moves: the read takes the settings-folder file ("new") and the
// Windows one stays.
TEST_F(SettingsFiles, NothingMovesWhenBothSettingsFilesExist) {
    const fs::path old = drive.host("C:\\Windows\\AL3_Relaytone.Ini");
    support::writeWindowsFile(old, "[S]\nK=old\n");
    support::writeWindowsFile(drive.host("C:\\Relaytone\\Settings\\AL3_Relaytone\\AL3_Relaytone.Ini"),
                              "[S]\nK=new\n");
    EXPECT_EQ(LectureIni(Lib_Public::NomFichierSettings("", ".Ini"), "S", "K"), "new");
    EXPECT_TRUE(fs::exists(old));
}

// Stored text is parsed like VBA Val: "abc" and "" give 0, and "15.5x" gives 15.5. Left -25000
// falls back to 0 while -19999 stays. Top -3000 and -1901 fall back to 0 while -1899 stays. Top
// 50000, past the 11520 screen, comes back as 5760, while 11520 itself is kept.
TEST_F(SettingsFiles, PositionsComeBackOnScreen) {
    const std::string file = Lib_Public::NomFichierSettings("_Positions", ".Ini");
    const struct {
        const char* left;
        const char* top;
        double expectedLeft, expectedTop;
    } cases[] = {
        {"1200", "50000", 1200, 5760},
        {"0", "-3000", 0, 0},
        {"-25000", "10", 0, 10},
        {"30000", "300", 30000, 300},
        {"abc", "", 0, 0},
        {"-19999", "-1899", -19999, -1899},
        {"0", "-1901", 0, 0},
        {"15.5x", "11520", 15.5, 11520},
    };
    // Each case rewrites both keys in the same file, so the fresh form reads only this case's
    // values.
    for (const auto& c : cases) {
        ASSERT_TRUE(EcritureIni(file, "FrmPos", "FrmSetup_Left", c.left));
        ASSERT_TRUE(EcritureIni(file, "FrmPos", "FrmSetup_Top", c.top));
        FakeForm form;
        Lib_Public::PositionFeuille(form);
        EXPECT_EQ(form.left, c.expectedLeft) << c.left;
        EXPECT_EQ(form.top, c.expectedTop) << c.top;
    }
    // FrmSetupSon shares the FrmSetup prefix but has no keys of its own. A form with nothing saved
    // goes to 0,0 whatever position it held before.
    FakeForm missing;
    missing.name = "FrmSetupSon";
    missing.left = missing.top = 777;
    Lib_Public::PositionFeuille(missing);
    EXPECT_EQ(missing.left, 0);
    EXPECT_EQ(missing.top, 0);
}

// Saved positions are whole numbers rounded half to even: 1234.5 gives "1234" and 1235.5 gives
// "1236". 300000 is written without an exponent. A restored left equals Val of that text.
TEST_F(SettingsFiles, PositionsAreWrittenAsPlainWholeNumbersThatReadBackTheSame) {
    const std::string file = Lib_Public::NomFichierSettings("_Positions", ".Ini");
    const struct {
        double position;
        const char* text;
    } cases[] = {
        {300000, "300000"}, {-19995, "-19995"}, {1234.5, "1234"}, {1235.5, "1236"}, {0, "0"},
    };
    for (const auto& c : cases) {
        FakeForm form;
        // A 1e7-high screen keeps a top of 300000 from being pulled back on screen when it is
        // restored.
        form.screenHeight = 1e7;
        form.left = form.top = c.position;
        Lib_Public::PositionFeuilleSauvegarde(form);
        EXPECT_EQ(LectureIni(file, "FrmPos", "FrmSetup_Left"), c.text) << c.position;
        EXPECT_EQ(LectureIni(file, "FrmPos", "FrmSetup_Top"), c.text) << c.position;
        FakeForm restored;
        restored.screenHeight = 1e7;
        Lib_Public::PositionFeuille(restored);
        EXPECT_EQ(restored.left, VBA::Val(c.text)) << c.position;
    }
}

// A normal window (state 0) writes Left then Top into FrmPos, and a negative top of -300 is stored
// as it is. States 1 and 2 write nothing. A name passed as the second argument is added to the
// keys after an underscore.
TEST_F(SettingsFiles, OnlyANormalWindowSavesItsPlace) {
    FakeForm form;
    form.left = 1440;
    form.top = -300;
    Lib_Public::PositionFeuilleSauvegarde(form);
    const std::string file = Lib_Public::NomFichierSettings("_Positions", ".Ini");
    EXPECT_EQ(support::readWindowsFile(drive.host(file)),
              "[FrmPos]\nFrmSetup_Left=1440\nFrmSetup_Top=-300\n");
    for (int16_t state : {1, 2}) {
        form.state = state;
        // Left moves to 5 so that any save made in state 1 or 2 would show in the stored value.
        form.left = 5;
        Lib_Public::PositionFeuilleSauvegarde(form);
    }
    EXPECT_EQ(LectureIni(file, "FrmPos", "FrmSetup_Left"), "1440");
    form.state = 0;
    // form.left is still 5 from the loop, and the key becomes FrmSetup_Left_Wide.
    Lib_Public::PositionFeuilleSauvegarde(form, "Wide");
    EXPECT_EQ(LectureIni(file, "FrmPos", "FrmSetup_Left_Wide"), "5");
}

// Another process of ours holding the folder's lock past its wait (a stopped copy): the value
// is refused with one line instead of the program waiting for it.
TEST_F(SettingsFiles, AWriteTheLockHoldsBackIsRefusedWithOneLine) {
    const std::string file = "C:\\Relaytone\\Settings\\AL3_Relaytone\\AL3_Relaytone.Ini";
    // This first write creates the file and its folder, so the lock below can be taken on that
    // folder.
    ASSERT_TRUE(EcritureIni(file, "S", "K", "0"));
    // The holder takes the folder's lock as another process of the same account would. The write
    // must then give up after its wait with exactly one error line, instead of blocking.
    support::OwnFolderLock holder(drive.host(file).parent_path());
    ASSERT_TRUE(holder.held());
    logbuffers::earlyBuffer().clear();
    EXPECT_FALSE(EcritureIni(file, "S", "K", "1"));
    std::vector<std::string> lines;
    for (const std::string& line : logbuffers::earlyBuffer())
        if (line.find("Err:") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Err: EcritureIni: Unable to write: " + file +
                            " [S] K |Locked by another process of this account"),
              std::string::npos)
        << lines[0];
    holder.letGo();
    // After the lock is released the old value 0 is still there, so the refused write left nothing
    // behind, and the next write goes through.
    EXPECT_EQ(LectureIni(file, "S", "K", ""), "0");
    EXPECT_TRUE(EcritureIni(file, "S", "K", "1"));
    EXPECT_EQ(LectureIni(file, "S", "K", ""), "1");
}
