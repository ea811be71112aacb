// The site start-up on fixture sites: one base, three bases (command line, dialog), data test,
// redistribution copy, and what it must leave untouched.
#include <gtest/gtest.h>

#include <QTimer>

#include "btrieve/forms/FrmSelectBase.h"
#include "foundation/BaseChoice.h"
#include "foundation/FileVersions.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "platform/Dialogs.h"
#include "tests/foundation/SiteFixture.h"
#include "tests/support/DesktopLocale.h"

namespace dlg = platform::dialogs;

namespace {

// A three-base site whose [Site] folder is blank. Tests that need a current base replace the first
// "Dossier_Config_Global=\n", which is the [Site] one because the base sections all hold a folder.
// That text is 22 characters plus the newline, hence the 23 they pass to replace.
const std::string kThreeBases =
    "[Site]\nNbBase=3\nDossier_Config_Global=\n"
    "[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n"
    "[Base_02]\nDossier_Config_Global=C:\\Cfg\\B2\n"
    "[Base_03]\nDossier_Config_Global=C:\\Cfg\\B3\n";

// Adds two helpers to the site fixture: one writes a base's system file with its data, and one
// reads a key back from the [Site] section of the written config file.
class SiteStartup : public sitetest::Site {
protected:
    void SetUp() override {
        // The base fixture runs first, so the fake drive and the logs are in place before the
        // dialog hook is cleared.
        sitetest::Site::SetUp();
        // The program's shell installs it itself: tests/e2e/BaseChoiceTest.cpp starts the real
        // program, which must show it without this.
        FrmSelectBaseDialog::install(nullptr);
    }
    // A base folder whose system file describes the base in section Base_01, with its data.
    void base(const std::string& folder, const std::string& label, const std::string& extra = {}) {
        // Every base folder gets its description under [Base_01], whatever the base's number.
        // NbStation is always 2. The extra text goes after these keys, so a test can append
        // stations or other sections.
        write(folder + "AL3_Systeme.ini", "[Base_01]\nLib=" + label +
                                              "\nActif=1\nNbStation=2\nDossier_Data=C:\\Data\\" + label +
                                              "\n" + extra);
        // A non-empty data file in the folder named in Dossier_Data, so the start-up's data check
        // finds it and asks nothing.
        write("C:\\Data\\" + label + "\\FRAD000.bt6", "records");
    }
    // Returns "<absent>" when the key is not found.
    std::string siteKey(const std::string& key) {
        const std::string text = support::readWindowsFile(drive.host(sitetest::kConfig));
        // The search starts at the "[Site]" header and looks for the key at the start of a line.
        const size_t at = text.find("\n" + key + "=", text.find("[Site]"));
        if (at == std::string::npos) return "<absent>";
        // Skips the newline, the key and the "=". For "\nNoBase=3\n" with key "NoBase", start
        // lands on "3" and the value runs to the next newline.
        const size_t start = at + key.size() + 2;
        return text.substr(start, text.find('\n', start) - start);
    }
};

}  // namespace

// A one-base site needs no question and no write to the config file. It loads base 1 into slot 0
// and creates the program's working folders.
TEST_F(SiteStartup, OneBaseFillsBaseZeroAndWritesNothingBack) {
    write(sitetest::kConfig, "[Site]\nNbBase=1\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
    write("C:\\Cfg\\B1\\AL3_Systeme.ini",
          "[Base_01]\nLib=Studio A\nActif=1\nNbStation=12\nDossier_Data=C:\\Data\\A\n"
          "[Base_01_Station_01]\nLib=Radio Nord\nActif=1\n[Base_01_Station_12]\nActif=0\n");
    write("C:\\Data\\A\\FRAD000.bt6", "records");
    // A byte snapshot taken before the run, so any rewrite of the file, even an identical-looking
    // one, would show.
    const std::string before = bytes(sitetest::kConfig);

    Lib_Site::InitGeneralSite(-1);

    EXPECT_EQ(bytes(sitetest::kConfig), before);
    EXPECT_TRUE(dlg::asked().empty());
    EXPECT_EQ(PbSDossierConfigBase[0], "C:\\Cfg\\B1\\");
    const InfoBase& b = PbTBases[0];
    EXPECT_EQ(b.Lib, "Studio A");
    EXPECT_TRUE(b.Actif);
    EXPECT_EQ(b.NbStation, 12);
    // The base declares 12 stations, but only 7 are handled. The cap test expects the same 7 for
    // 25 stations and 3 for 3.
    EXPECT_EQ(PbINbStations, 7);
    EXPECT_EQ(PbINbLignesUDP, 7);
    EXPECT_EQ(b.Stations[0].Lib, "Radio Nord");
    EXPECT_TRUE(b.Stations[0].Actif);
    // A station with no Lib gets "Station <n>". Station_12 has Actif=0, so it ends inactive.
    EXPECT_EQ(b.Stations[11].Lib, "Station 12");
    EXPECT_FALSE(b.Stations[11].Actif);
    // Slot 12 is past the base's 12 stations, so it stays empty.
    EXPECT_EQ(b.Stations[12].Lib, "");  // only the base's stations are read
    EXPECT_EQ(b.Dossier_Data, "C:\\Data\\A\\");
    EXPECT_EQ(b.DossierIni, "C:\\Cfg\\B1\\");
    // The local ini folder is built under the settings tree; the base's own folder is not used.
    EXPECT_EQ(b.DossierIniLocal, "C:\\Vantremo\\Aerolune\\Settings\\_Local\\Serveur_Ini\\Relaytone\\00\\");
    // Each of these folders must exist after the run, created by the start-up.
    for (const std::string& folder : std::vector<std::string>{
             "C:\\AudioLog\\", b.DossierIniLocal, "C:\\Vantremo\\Aerolune\\Shared\\Image\\Categorie\\",
             "C:\\Vantremo\\Aerolune\\Shared\\Image\\Message\\", "C:\\AL_Data\\_Bkp\\",
             "C:\\Vantremo\\Aerolune\\Notes\\Disque\\", "C:\\Vantremo\\Aerolune\\Notes\\Conducteur\\"})
        EXPECT_TRUE(exists(folder)) << folder;
    EXPECT_EQ(logged("Local_INI_Folder: " + b.DossierIniLocal), 1);
    EXPECT_EQ(logged("Schedule_Notes_Folder: C:\\Vantremo\\Aerolune\\Notes\\Conducteur\\"), 1);
    // The key is logged even without a value.
    EXPECT_EQ(logged("Dossier_Redist: "), 1);  // no redistribution folder: the line alone
    // Without a redistribution folder, no copy tree is created.
    EXPECT_FALSE(exists("C:\\AL\\"));
}

// "Actif" is true unless a number equal to 0, read the same under the operators' locale; a
// text that is no number is reported and the flag stays as it was.
TEST_F(SiteStartup, ActiveFlagsReadTheSameInEveryLocale) {
    // Each value of Actif, the flag it must give, and whether a type mismatch must be logged.
    const struct {
        const char* value;
        bool active;
        bool mismatch;
    } cases[] = {
        {"1", true, false},    {"0", false, false},     {"0.0", false, false}, {"0.5", true, false},
        {"-1", true, false},   {"+0", false, false},    {"0e5", false, false}, {"1e0", true, false},
        {"True", true, false}, {"false", false, false}, {"0,5", true, true},   {"abc", true, true},
    };
    // A French desktop, where "," is the decimal mark. "0,5" is still reported as a mismatch, so
    // the flag is not parsed with the desktop's locale.
    support::DesktopLocale desktop("fr_FR.UTF-8");
    write(sitetest::kConfig, "[Site]\nNbBase=1\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
    write("C:\\Data\\A\\FRAD000.bt6", "records");
    for (const auto& c : cases) {
        write("C:\\Cfg\\B1\\AL3_Systeme.ini",
              std::string("[Base_01]\nNbStation=1\nDossier_Data=C:\\Data\\A\n[Base_01_Station_01]\nActif=") +
                  c.value + "\n");
        // Set to true before each run, so a rejected text shows as the flag left unchanged.
        PbTBases[0].Stations[0].Actif = true;
        // Mismatches already logged, so only this case's new report counts.
        const int mismatches = logged("Type mismatch");
        Lib_Site::InitGeneralSite(-1);
        EXPECT_EQ(PbTBases[0].Stations[0].Actif, c.active) << c.value;
        EXPECT_EQ(logged("Type mismatch") > mismatches, c.mismatch) << c.value;
    }
}

// Out-of-range NbStation and NbBase values are clamped with a logged warning. For 25 stations, 20
// are kept, and station 20's Lib is still read. With only 3 declared, station 20 is never read.
TEST_F(SiteStartup, CountsOutsideTheModelAreCapped) {
    const struct {
        const char* nbBase;
        const char* nbStation;
        int16_t stations;
        int16_t handled;
        const char* warning;
        const char* last;
    } cases[] = {
        {"1", "25", 20, 7, "Warning: NbStation 25 above 20", "Last"},
        {"0", "3", 3, 3, "Warning: NbBase 0 below 1", ""},
        {"-2", "0", 0, 0, "Warning: NbBase -2 below 1", ""},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty log and blank bases, so a warning or a name from an
        // earlier case cannot count.
        logbuffers::earlyBuffer().clear();
        PbTBases = {};
        write(sitetest::kConfig,
              std::string("[Site]\nNbBase=") + c.nbBase + "\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
        write("C:\\Cfg\\B1\\AL3_Systeme.ini",
              std::string("[Base_01]\nNbStation=") + c.nbStation +
                  "\nDossier_Data=C:\\Data\\A\n[Base_01_Station_20]\nLib=Last\n");
        write("C:\\Data\\A\\FRAD000.bt6", "records");
        Lib_Site::InitGeneralSite(-1);
        EXPECT_EQ(PbTBases[0].NbStation, c.stations) << c.nbStation;
        EXPECT_EQ(PbINbStations, c.handled) << c.nbStation;
        EXPECT_EQ(logged(c.warning), 1) << c.warning;
        // No Lib in the system file, so the default name is expected.
        EXPECT_EQ(PbTBases[0].Lib, "Base 1");
        EXPECT_EQ(PbTBases[0].Stations[19].Lib, c.last) << c.nbStation;
    }
}

TEST_F(SiteStartup, TooManyBasesAreCappedAtFive) {
    // Only base 1 has a section and a folder.
    write(sitetest::kConfig, "[Site]\nNbBase=9\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
    base("C:\\Cfg\\B1\\", "Un");
    // Answers the choice dialog with its first line.
    dlg::queueAnswers({"1"});
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(logged("Warning: NbBase 9 above 5: 5 bases used"), 1);
    // Bases 2 to 5 fall back on the default folder: five lines, no more.
    ASSERT_EQ(dlg::asked().size(), 1u);
    EXPECT_EQ(dlg::asked()[0].text,
              "Sélectionnez la base et la station: Un; Base 02; Base 03; Base 04; Base 05");
    EXPECT_EQ(PbTBases[0].Lib, "Un");
}

// With /base=CURRENT on the command line there is no dialog and no write-back. Slot 0 takes the
// base whose folder the [Site] section holds, or base 1 when that is blank.
TEST_F(SiteStartup, BaseCurrentKeepsTheConfiguredBase) {
    const struct {
        const char* site;
        const char* lib;
    } cases[] = {
        {"C:\\Cfg\\B2", "Deux"},  // the site's current base
        {"", "Un"},               // blank: base 1's folder stays
    };
    for (const auto& c : cases) {
        PbSDossierConfigBase = {};
        PbTBases = {};
        std::string config = kThreeBases;
        // Puts this case's folder into the [Site] key.
        config.replace(config.find("Dossier_Config_Global=\n"), 23,
                       std::string("Dossier_Config_Global=") + c.site + "\n");
        write(sitetest::kConfig, config);
        base("C:\\Cfg\\B1\\", "Un");
        base("C:\\Cfg\\B2\\", "Deux");
        const std::string before = bytes(sitetest::kConfig);
        PbSLigneCommande = "/base=CURRENT /Veille=True";
        Lib_Site::InitGeneralSite(-1);
        EXPECT_EQ(PbTBases[0].Lib, c.lib);
        EXPECT_EQ(bytes(sitetest::kConfig), before);
        // Only the kept base is loaded.
        EXPECT_EQ(PbINbBasesSite, 1);
    }
    EXPECT_TRUE(dlg::asked().empty());
}

// PbIDefaultNoBase counts from zero: 2 picks the third base. Its folder and the number 3 are
// written to [Site] without a question.
TEST_F(SiteStartup, NoBaseSwitchWritesTheBaseAndWorksOnIt) {
    write(sitetest::kConfig, kThreeBases);
    base("C:\\Cfg\\B1\\", "Un");
    base("C:\\Cfg\\B3\\", "Trois");
    PbIDefaultNoBase = 2;
    Lib_Site::InitGeneralSite(-1);
    // The written folder gets a trailing backslash.
    EXPECT_EQ(siteKey("Dossier_Config_Global"), "C:\\Cfg\\B3\\");
    EXPECT_EQ(siteKey("NoBase"), "3");
    EXPECT_EQ(PbSDossierConfigBase[0], "C:\\Cfg\\B3\\");
    EXPECT_EQ(PbTBases[0].Lib, "Trois");
    EXPECT_EQ(PbTBases[0].Dossier_Data, "C:\\Data\\Trois\\");
    EXPECT_TRUE(dlg::asked().empty());
}

// Index 3 on a three-base site is out of range, so the warning is logged with the raw value and
// the operator is asked in a window.
TEST_F(SiteStartup, NoBaseSwitchOutsideTheSiteAsksInstead) {
    write(sitetest::kConfig, kThreeBases);
    base("C:\\Cfg\\B2\\", "Deux");
    PbIDefaultNoBase = 3;
    // The choice "2" is the second base, written back as NoBase=2.
    dlg::queueAnswers({"2"});
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(logged("Warning: /NoBase=3 is not a base of the site (3 bases)"), 1);
    ASSERT_EQ(dlg::asked().size(), 1u);
    EXPECT_EQ(dlg::asked()[0].kind, dlg::Kind::Window);
    EXPECT_EQ(siteKey("NoBase"), "2");
    EXPECT_EQ(PbTBases[0].Lib, "Deux");
}

// Each dialog line comes from its base's system file. Base 3's file has only [Base_03], which
// still names its line. After the choice the site holds one base, in slot 0.
TEST_F(SiteStartup, DialogAnswerIsWrittenBackAndBecomesBaseZero) {
    write(sitetest::kConfig, kThreeBases);
    base("C:\\Cfg\\B1\\", "Un");
    base("C:\\Cfg\\B2\\", "Deux");
    // No Dossier_Data and no data file, so this base could not start; it is only listed.
    write("C:\\Cfg\\B3\\AL3_Systeme.ini", "[Base_03]\nLib=Trois\n");  // its own section names it
    dlg::queueAnswers({"2"});
    Lib_Site::InitGeneralSite(-1);
    const auto asked = dlg::asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Choix de la base");
    EXPECT_EQ(asked[0].text, "Sélectionnez la base et la station: Un; Deux; Trois");
    EXPECT_EQ(siteKey("NoBase"), "2");
    EXPECT_EQ(siteKey("Dossier_Config_Global"), "C:\\Cfg\\B2\\");
    EXPECT_EQ(PbSDossierConfigBase[0], "C:\\Cfg\\B2\\");
    EXPECT_EQ(PbTBases[0].Lib, "Deux");  // read from the second base's file, section Base_01
    EXPECT_EQ(PbINbBasesSite, 1);
    // The selected index refers to the single loaded slot.
    EXPECT_EQ(PbINoBaseSelectionnee, 0);
    EXPECT_EQ(logged("Open Modal Form: FrmSelectBase"), 1);
}

// Radio id and station index come from the site file; station names come from the base's stations.
// NoStation_Radio counts from 1 and the index from 0: 2 gives 1. A rejected value leaves 0 with a
// warning.
TEST_F(SiteStartup, TheRadioIdentityComesFromTheBasesStationsAndTheSiteFile) {
    const std::string stations =
        "[Base_01_Station_01]\nLib=Radio Nord\n[Base_01_Station_02]\nLib=Radio Sud\n";
    // Base 1 has two named stations, so names stop at two.
    base("C:\\Cfg\\B1\\", "Un", stations);
    const struct {
        const char* site;
        int16_t id;
        int16_t index;
        const char* warning;
    } cases[] = {
        {"", 0, 0, nullptr},
        {"Id_Radio=57\nNoStation_Radio=2\n", 57, 1, nullptr},
        {"Id_Radio=40000\n", 0, 0, "Warning: Id_Radio 40000 outside 0 to 32767: 0 used"},
        {"Id_Radio=-4\nNoStation_Radio=3\n", 0, 0,
         "Warning: NoStation_Radio 3 is not a station of the base (1 to 2)"},
        {"NoStation_Radio=abc\n", 0, 0, "Warning: NoStation_Radio abc is not a station of the base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        logbuffers::earlyBuffer().clear();
        // Stale values show that every run sets both from scratch.
        PbIIdRadio = PbIIndexNomRadio = 9;
        // Fills every name slot, so an empty third slot shows it was cleared.
        PbSNomRadio.fill("stale");
        write(sitetest::kConfig,
              std::string("[Site]\nNbBase=1\n") + c.site + "[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
        Lib_Site::InitGeneralSite(-1);
        EXPECT_EQ(PbIIdRadio, c.id);
        EXPECT_EQ(PbIIndexNomRadio, c.index);
        EXPECT_EQ(PbSNomRadio[0], "Radio Nord");
        EXPECT_EQ(PbSNomRadio[1], "Radio Sud");
        EXPECT_EQ(PbSNomRadio[2], "");  // no third station
        if (c.warning)
            EXPECT_EQ(logged(c.warning), 1);
        else
            EXPECT_EQ(logged("Warning: "), 0);
    }

    // On a site of several bases the names are those of the chosen base.
    write(sitetest::kConfig, kThreeBases);
    // On the three-base site, base 2's first station is named but its second is not.
    base("C:\\Cfg\\B2\\", "Deux", "[Base_01_Station_01]\nLib=Radio Deux\n");
    write("C:\\Cfg\\B3\\AL3_Systeme.ini", "[Base_01]\nLib=Trois\n");
    dlg::queueAnswers({"2"});
    // Picks the second base in the dialog.
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(PbSNomRadio[0], "Radio Deux");
    // Base 2 declares two stations but names only the first, so the second gets its default name.
    EXPECT_EQ(PbSNomRadio[1], "Station 2");
}

// The system file's [Base_03] says 4 stations, but the chosen base runs from its [Base_01], which
// says 2.
TEST_F(SiteStartup, TheChosenBaseRunsWithTheStationsOfItsFilesBase01) {
    write(sitetest::kConfig, kThreeBases);
    base("C:\\Cfg\\B1\\", "Un");
    base("C:\\Cfg\\B3\\", "Trois", "[Base_03]\nNbStation=4\n");  // what the dialog once listed
    dlg::queueAnswers({"3"});
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(PbTBases[0].NbStation, 2);
    EXPECT_EQ(PbINbStations, 2);
}

// Base 2 has a blank folder, so it gets no dialog line. The answer "3" still means base 3, not the
// second line shown.
TEST_F(SiteStartup, BasesWithoutFolderGetNoLineAndTheOthersKeepTheirNumber) {
    write(
        sitetest::kConfig,
        "[Site]\nNbBase=3\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n[Base_02]\nDossier_Config_Global=\n"
        "[Base_03]\nDossier_Config_Global=C:\\Cfg\\B3\n");
    base("C:\\Cfg\\B1\\", "Un");
    base("C:\\Cfg\\B3\\", "Trois");
    dlg::queueAnswers({"3"});
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(dlg::asked()[0].text, "Sélectionnez la base et la station: Un; Trois");
    EXPECT_EQ(siteKey("NoBase"), "3");
    EXPECT_EQ(siteKey("Dossier_Config_Global"), "C:\\Cfg\\B3\\");
    EXPECT_EQ(PbTBases[0].Lib, "Trois");
}

// The [Site] folder differs from base 3's only in letter case, yet base 3 is preselected.
TEST_F(SiteStartup, TheConfiguredBaseIsPreselectedWhateverItsLetterCase) {
    std::string config = kThreeBases;
    config.replace(config.find("Dossier_Config_Global=\n"), 23, "Dossier_Config_Global=c:\\cfg\\b3\\\n");
    write(sitetest::kConfig, config);
    base("C:\\Cfg\\B1\\", "Un");
    base("C:\\Cfg\\B3\\", "Trois");
    // Accepting the preselection is enough to make base 3 current and write NoBase=3.
    dlg::queueAnswers({"ok"});  // "Valider" on the preselected line
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(siteKey("NoBase"), "3");
    EXPECT_EQ(PbTBases[0].Lib, "Trois");
}

TEST_F(SiteStartup, DialogCancelledEndsTheProgramAtOnce) {
    // The threadsafe death-test style reruns the test in a fresh process rather than forking this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write(sitetest::kConfig, kThreeBases);
    base("C:\\Cfg\\B1\\", "Un");
    const std::string before = bytes(sitetest::kConfig);
    // Cancelling the choice must end the process with code 0 inside InitGeneralSite. Reaching
    // _Exit(3) means it returned.
    EXPECT_EXIT(
        {
            dlg::queueAnswers({"cancel"});
            Lib_Site::InitGeneralSite(-1);
            std::_Exit(3);  // went on
        },
        ::testing::ExitedWithCode(0), "");
    // Checked in the parent: the cancelled child wrote nothing to the config file.
    EXPECT_EQ(bytes(sitetest::kConfig), before);
}

// One base whose data folder C:\Data\A has no data file. C:\Found holds a non-empty one and
// C:\Empty an empty one, so only C:\Found passes the data check.
class DataTest : public SiteStartup {
protected:
    void SetUp() override {
        SiteStartup::SetUp();
        write(sitetest::kConfig, "[Site]\nNbBase=1\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
        write("C:\\Cfg\\B1\\AL3_Systeme.ini", "[Base_01]\nLib=Studio A\nDossier_Data=C:\\Data\\A\n");
        write("C:\\Found\\FRAD000.bt6", "records");
        write("C:\\Empty\\FRAD000.bt6", "");
    }
    // Reads the base's system file back, to see whether a picked folder was saved.
    std::string systemFile() { return support::readWindowsFile(drive.host("C:\\Cfg\\B1\\AL3_Systeme.ini")); }
};

// "no" to the search keeps the configured folder; afterwards that folder exists.
TEST_F(DataTest, NoGoesOnWithTheFolderUnchanged) {
    dlg::queueAnswers({"no"});
    Lib_Site::InitGeneralSite(-1);
    const auto asked = dlg::asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "Impossible de trouver la base de données pour la base: Studio A\r\n\r\n"
              "Fichier 'C:\\Data\\A\\FRAD000.bt6' non trouvé\r\n\r\n"
              "Voulez-vous rechercher manuellement la localisation de la base de données Aerolune ?");
    EXPECT_EQ(PbTBases[0].Dossier_Data, "C:\\Data\\A\\");
    EXPECT_TRUE(exists("C:\\Data\\A\\"));
}

// Three rounds of question and folder pick, hence six boxes: boxes 1 and 3 pick folders, and box 2
// reports the empty file by name.
TEST_F(DataTest, PickedFoldersUntilOneHoldsTheData) {
    // An empty file counts as missing; a cancelled pick changes nothing; a good pick is kept.
    dlg::queueAnswers({"yes", "C:\\Empty", "yes", "cancel", "yes", "C:\\Found"});
    Lib_Site::InitGeneralSite(-1);
    const auto asked = dlg::asked();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[1].kind, dlg::Kind::Folder);
    EXPECT_NE(asked[2].text.find("Fichier 'C:\\Empty\\FRAD000.bt6' non trouvé"), std::string::npos);
    EXPECT_EQ(asked[3].kind, dlg::Kind::Folder);
    EXPECT_EQ(PbTBases[0].Dossier_Data, "C:\\Found\\");
    EXPECT_NE(systemFile().find("Dossier_Data=C:\\Found\\"), std::string::npos);
}

// The empty folder is used for this run, but the system file still holds the old Dossier_Data.
TEST_F(DataTest, AFolderWithoutTheDataIsUsedButNotWrittenBack) {
    dlg::queueAnswers({"yes", "C:\\Empty", "no"});
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(PbTBases[0].Dossier_Data, "C:\\Empty\\");
    EXPECT_NE(systemFile().find("Dossier_Data=C:\\Data\\A\n"), std::string::npos);
}

// The search gives up after the same answer 10 times and the start-up continues with the last
// folder. Nine cancels followed by a good pick succeed on round 10. Every case takes 20 boxes, one
// question and one pick per round.
TEST_F(DataTest, TheSameAnswerOverAndOverGivesUpTheSearchAndTheStartUpGoesOn) {
    const std::string givenUp = "Err: Database not found: ";
    auto picks = [](int times, const std::string& folder) {
        std::vector<std::string> answers;
        for (int i = 0; i < times; ++i) answers.insert(answers.end(), {"yes", folder});
        return answers;
    };
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        const char* folder;
        bool gaveUp;
    };
    // Nine rounds cancel the folder pick, and the tenth picks the folder with the data.
    std::vector<std::string> lateFind = picks(9, "cancel");
    lateFind.insert(lateFind.end(), {"yes", "C:\\Found"});
    const Case cases[] = {
        {"the boxes' defaults", {}, "C:\\Data\\A\\", true},
        {"one folder without the data", picks(10, "C:\\Empty"), "C:\\Empty\\", true},
        {"nine cancelled picks, then the data", lateFind, "C:\\Found\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg::reset();
        logbuffers::earlyBuffer().clear();
        // With no answers queued, every box takes its default, and those defaults repeat until the
        // search gives up with the folder unchanged.
        dlg::queueAnswers(c.answers);  // then every box takes its default
        Lib_Site::InitGeneralSite(-1);
        // Ten rounds of two boxes each.
        EXPECT_EQ(dlg::asked().size(), 20u);
        EXPECT_EQ(PbTBases[0].Dossier_Data, c.folder);
        EXPECT_EQ(logged(givenUp), c.gaveUp ? 1 : 0);
        if (c.gaveUp) {
            EXPECT_EQ(logged(givenUp + c.folder +
                             "FRAD000.bt6 |The same answer 10 times: search "
                             "given up |Sub: Lib_Site:InitGeneralSite"),
                      1);
        }
        EXPECT_EQ(logged("Schedule_Notes_Folder: "), 1);  // the base's set-up went on
        // Restores the system file, since the successful pick wrote C:\Found back into it.
        write("C:\\Cfg\\B1\\AL3_Systeme.ini", "[Base_01]\nLib=Studio A\nDossier_Data=C:\\Data\\A\n");
    }
}

// Abandon is set while the first question runs. The start-up must return after its second box,
// without giving up, creating folders, logging the redistribution line or reading stations.
TEST_F(DataTest, ACloseDuringTheQuestionStopsTheStartUpWhereItIs) {
    // The close is handled among the events the question lets run after its first answer.
    const QObject context;
    // A zero-delay timer fires when the question first lets events run.
    QTimer::singleShot(0, &context, [] { Abandon = true; });
    dlg::queueAnswers({});
    Lib_Site::InitGeneralSite(-1);
    // Cleared at once, so later tests do not start with the program abandoned.
    Abandon = false;
    EXPECT_EQ(dlg::asked().size(), 2u);
    EXPECT_EQ(logged("Err: Database not found: "), 0);
    EXPECT_FALSE(exists("C:\\AL_Data\\_Bkp\\"));
    EXPECT_FALSE(exists("C:\\Vantremo\\Aerolune\\Notes\\"));
    EXPECT_EQ(logged("Dossier_Redist: "), 0);
    EXPECT_EQ(PbTBases[0].Stations[0].Lib, "");
}

// Cancelling the data question must end the process with code 0 before InitGeneralSite returns.
TEST_F(DataTest, CancelEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dlg::queueAnswers({"cancel"});
            Lib_Site::InitGeneralSite(-1);
            std::_Exit(3);  // went on
        },
        ::testing::ExitedWithCode(0), "");
}

// The running program is copied to the redistribution folder under its version's name. A second
// start with the same version keeps the first copy.
TEST_F(SiteStartup, RedistributionCopyOncePerVersion) {
    write(sitetest::kConfig, "[Site]\nNbBase=1\n[Base_01]\nDossier_Config_Global=C:\\Cfg\\B1\n");
    base("C:\\Cfg\\B1\\", "Un", "Dossier_Redist=C:\\Redist\n");
    write(sitetest::kProgram + "AL3_Relaytone", "build one");
    // The copy's name carries the application version, so a new version gets a new file.
    const std::string copy =
        "C:\\Redist\\AL\\Backup\\Programmes\\AL3_Relaytone " + Lib_Systeme::VersionApplication() + ".exe";
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(bytes(copy), support::readBytes(drive.host(sitetest::kProgram + "AL3_Relaytone")));
    EXPECT_EQ(logged("Dossier_Redist: C:\\Redist\\AL\\Backup\\Programmes\\"), 1);

    // Same version but different bytes: the copy keeps "build one", so an existing copy for this
    // version is not rewritten.
    write(sitetest::kProgram + "AL3_Relaytone", "same version, other bytes");
    Lib_Site::InitGeneralSite(-1);
    EXPECT_EQ(support::readWindowsFile(drive.host(copy)), "build one");
}
