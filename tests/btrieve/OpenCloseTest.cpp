// Opening and closing a base's files on the real record manager.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <sqlite3.h>

#include "btrieve/OpenClose.h"
#include "btrieve/Operation.h"
#include "foundation/LogBuffers.h"
#include "tests/btrieve/BtrieveFixture.h"
#include "tests/support/Mounts.h"
#include "tests/support/WindowsFiles.h"
#include "tests/tools/automation/AutomationSide.h"

using namespace btrieve_test;
using namespace Lib_Data_BTrieve;

class OpenClose : public BtrieveTest {
protected:
    // Files are made in process through the automation side, not through the tool; on failure,
    // failed holds the reason and is printed.
    void create(std::vector<int16_t> files, int stations = 1) {
        std::string failed;
        ASSERT_EQ(automation::createBaseFiles(dataFolder, stations, files, failed), 0) << failed;
    }
    // dataFolder ends with its separator, so a file name is appended directly.
    std::string path(const std::string& name) const { return dataFolder + name; }
};

TEST_F(OpenClose, MissingMessageFilesAreSkippedSilently) {
    create({55}, 3);
    std::filesystem::remove(hostOf(path("FRADB55.bt6")));
    // Stations 1 to 3 are opened; only station 2's file is missing, and it is passed over without
    // a box or log line.
    FichierPervasiveOuvrir(0, 1, 3, 55, 0);
    EXPECT_TRUE(PbBBtrFileOpen[0][0][55]);
    EXPECT_FALSE(PbBBtrFileOpen[0][1][55]);
    EXPECT_TRUE(PbBBtrFileOpen[0][2][55]);
    // The path of the missing file is still recorded, although nothing was opened.
    EXPECT_EQ(BtrFilePath[0][55][1], path("FRADB55.bt6"));
    // Each opened path is followed by "::", in order of opening; the skipped station 2 has no
    // entry.
    EXPECT_EQ(PbSBtrCheminsOuverts, path("FRADA55.bt6") + "::" + path("FRADC55.bt6") + "::");
    EXPECT_EQ(BtrRecordLength[55], 500);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(linesWith("Err:").empty());
    // An empty history shows that no engine call was made for the missing file.
    EXPECT_TRUE(BtrCallHistory[0][0].empty());
}

TEST_F(OpenClose, OptionalFilesAreCreatedWhenMissingOrEmpty) {
    std::ofstream(hostOf(path("FRADB44.bt6")));  // 0 bytes counts as missing
    // File 44 for two stations: station 1's file is missing and station 2's is empty, and both are
    // created, one log line each.
    FichierPervasiveOuvrir(0, 1, 2, 44, 0);
    for (const char* name : {"FRADA44.bt6", "FRADB44.bt6"}) {
        EXPECT_EQ(linesWith("File: " + path(name) + " not found |Create empty structure").size(), 1u);
        EXPECT_GT(std::filesystem::file_size(hostOf(path(name))), 0u);
    }
    EXPECT_TRUE(PbBBtrFileOpen[0][0][44]);
    EXPECT_TRUE(PbBBtrFileOpen[0][1][44]);
    // Bytes 2 and 3 of the file spec, read as a little-endian 16-bit value, give 4096.
    EXPECT_EQ(BtrieveFileSpec[2] | (BtrieveFileSpec[3] << 8), 4096);
    EXPECT_EQ(BtrieveFileSpec[4], 3);
    EXPECT_TRUE(boxes().empty());

    // A data folder that does not exist makes creation fail with status 12, which is only logged.
    PbSDossierDataBase[0] = "C:\\Missing\\";
    FichierPervasiveOuvrir(0, 1, 1, 40, 0);
    EXPECT_EQ(linesWith("Err: File: C:\\Missing\\FRADA40.bt6 not created |Status: 12").size(), 1u);
    EXPECT_FALSE(PbBBtrFileOpen[0][0][40]);
    EXPECT_TRUE(boxes().empty());
}

// One file per base opened for three stations: three handles, and closing one leaves the others.
TEST_F(OpenClose, EachStationHasItsOwnHandleAndClosesAlone) {
    // File 37 is one file per base and 55 one file per station, so three stations of 37 share one
    // path with separate handles.
    create({37, 55}, 1);
    FichierPervasiveOuvrir(0, 1, 3, 37, 0);
    FichierPervasiveOuvrir(0, 1, 1, 55, 0);
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(PbBBtrFileOpen[0][i][37]) << i;
    // Distinct position blocks for stations 1 and 2 show that each station has its own handle on
    // the shared file.
    EXPECT_NE(BtrPosBlock[0][0][37], BtrPosBlock[0][1][37]);
    // The shared path of 37 is listed once per station, three times, and then 55's.
    EXPECT_EQ(PbSBtrCheminsOuverts, std::string(path("FRAD037.bt6") + "::")
                                        .append(path("FRAD037.bt6") + "::")
                                        .append(path("FRAD037.bt6") + "::" + path("FRADA55.bt6") + "::"));

    FichierPervasiveFermer(0, 1, 1, 37);
    EXPECT_FALSE(PbBBtrFileOpen[0][0][37]);
    // File 37 takes an 8-byte key here, against 16 for file 55.
    std::string key(8, '\0');
    BTRieve(0, 9, key, 0, 37, 2, "Test:Open");
    EXPECT_EQ(PbIBtrStatus, 9) << "station 2's handle still works after station 1's close";
    key = std::string(16, '\0');
    BTRieve(0, 9, key, 0, 55, 1, "Test:Open");
    EXPECT_EQ(PbIBtrStatus, 9) << "another file stays open too";

    FichierPervasiveFermer(0, 1, 3, 37);
    EXPECT_FALSE(PbBBtrFileOpen[0][1][37]);
    EXPECT_FALSE(PbBBtrFileOpen[0][2][37]);
    // The line count taken before the third close shows that closing files already closed writes
    // nothing.
    const size_t lines = logLines().size();
    FichierPervasiveFermer(0, 1, 3, 37);  // nothing open: nothing called, nothing written
    EXPECT_EQ(logLines().size(), lines);
    EXPECT_TRUE(linesWith("Unable to close").empty());
}

TEST_F(OpenClose, AFileThatIsNotOursIsReportedWithTheRestoreAdvice) {
    // A text file stands where the engine expects its own file, so the open fails with status 30.
    support::writeWindowsFile(hostOf(path("FRADA20.bt6")), "20;Artiste;texte\n");
    // The queued answer "abort" answers the box that the refusal raises.
    platform::dialogs::queueAnswers({"abort"});
    FichierPervasiveOuvrir(0, 1, 1, 20, 0);
    EXPECT_FALSE(PbBBtrFileOpen[0][0][20]);
    // On an open, the history shows the file's path where a key would go.
    EXPECT_EQ(BtrCallHistory[0][0], "S:00030 File:20 Station:1 OP:00 K:00 [" + path("FRADA20.bt6") + "]");
    ASSERT_EQ(boxes().size(), 1u);
    const std::string text = boxes()[0].text;
    EXPECT_NE(text.find("Err: 30: The file specified is not a MicroKernel file\n\n 0>S:00030 File:20"),
              std::string::npos);
    EXPECT_NE(text.find("\nFaîtes une restauration de ce fichier\n"), std::string::npos);
    // The foreign file is left unchanged: unlike a missing or empty file, it is neither replaced
    // nor created again.
    EXPECT_EQ(support::readWindowsFile(hostOf(path("FRADA20.bt6"))), "20;Artiste;texte\n");
    EXPECT_TRUE(main.quits.empty());
}

// A name read from the file reaches the log visible, so a crafted file cannot forge a line of
// the program's own or send an escape sequence to whoever reads the log on a terminal.
TEST_F(OpenClose, AForeignTableNameIsLoggedVisibleNeverAsLinesOfItsOwn) {
    create({20});
    const std::string forged = "12:00:00:000 : : : :    :Pervasive Files: Opened";
    sqlite3* db = nullptr;
    // The data file is opened as an SQLite database so that a table with a crafted name can be
    // added to it.
    ASSERT_EQ(sqlite3_open(hostOf(path("FRADA20.bt6")).c_str(), &db), SQLITE_OK);
    // The table name holds CR LF, a line that looks like the program's own log line, an ESC
    // sequence and a LF; the quotes keep it one name.
    const std::string sql = "CREATE TABLE \"x\r\n" + forged + "\x1B[2J\n\"(a);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    platform::dialogs::queueAnswers({"abort"});

    FichierPervasiveOuvrir(0, 1, 1, 20, 0);
    EXPECT_FALSE(PbBBtrFileOpen[0][0][20]);
    const auto refused = linesWith(" refused: ");
    ASSERT_EQ(refused.size(), 1u);
    // Control characters reach the log as <CRLF>, <LF> and the escaped text \x1B, so the name
    // stays on one line.
    EXPECT_NE(
        refused[0].find("it holds table x<CRLF>" + forged + "\\x1B[2J<LF>, which the program never makes"),
        std::string::npos)
        << refused[0];
    // The error report's own line breaks stay; no piece of any line starts with the forged one.
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
        std::istringstream pieces(line);
        // rfind(forged, 0) is 0 only when a piece starts with the forged text; getline splits each
        // log line at its own line breaks.
        for (std::string piece; std::getline(pieces, piece);) EXPECT_NE(piece.rfind(forged, 0), 0u) << line;
    }
}

// A full disk or a data folder that takes no writes fails every file alike: each is logged with
// its own status and text, never the advice to restore the file, and one box says it.
TEST_F(OpenClose, AFullOrReadOnlyDataFolderIsReportedAsWhatItIsWithOneBox) {
    struct Case {
        const char* what;
        const char* text;
        const char* refusal;
    } cases[] = {
        {"full", "Err: 18: The disk is full\n", "its disk is full"},
        {"read-only", "Err: 46: Access to the requested file is denied (File locked ?)\n", "refuses writes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = hostOf(dataFolder);
        // A small tmpfs over the data folder gives a disk that can be filled or made read-only;
        // when no mount can be made, the case is skipped.
        support::Mount disk = support::Mount::tmpfs(folder, 1024);
        if (!disk.mounted()) GTEST_SKIP() << disk.failure();
        create({55}, 3);
        std::optional<support::ReadOnly> readOnly;
        // The files are created before the disk is filled or made read-only, so only the open
        // meets the failure.
        if (c.what == std::string("full"))
            support::fillDisk(folder);
        else if (!readOnly.emplace(folder).ready())
            GTEST_SKIP() << readOnly->failure();
        // Open/close state and both log buffers are reset, so each case counts only its own lines;
        // before keeps boxes from the earlier case out of the count.
        resetOpenClose();
        logbuffers::earlyBuffer().clear();
        logbuffers::fileBuffer().clear();
        platform::dialogs::queueAnswers({"abort"});
        const size_t before = boxes().size();

        FichierPervasiveOuvrir(0, 1, 3, 55, 0);
        EXPECT_FALSE(PbBBtrFileOpen[0][0][55]);
        // Each of the three stations' files is logged with the same status text.
        EXPECT_EQ(linesWith(c.text).size(), 3u);
        EXPECT_EQ(linesWith(std::string("refused: ")).size(), 3u);
        EXPECT_EQ(linesWith(c.refusal).size(), 3u);
        EXPECT_TRUE(linesWith("Faîtes une restauration").empty());
        // One box for all three failures, not one per file.
        ASSERT_EQ(boxes().size() - before, 1u);
        EXPECT_NE(boxes().back().text.find(c.text), std::string::npos);
        EXPECT_TRUE(main.quits.empty());
        // The read-only state is undone before the mount is released, the reverse of their set-up
        // order.
        readOnly.reset();
        disk.release();
    }
}

TEST_F(OpenClose, AListedFileThatHasGoneIsStatus12WithItsPath) {
    create({55}, 2);
    // Opening and closing station 2 leaves its path in the opened-paths list, so after the file is
    // removed the next open is tried and not skipped.
    FichierPervasiveOuvrir(0, 2, 2, 55, 0);
    FichierPervasiveFermer(0, 2, 2, 55);
    std::filesystem::remove(hostOf(path("FRADB55.bt6")));
    FichierPervasiveOuvrir(0, 2, 2, 55, 0);
    // With status 12 the history and the box both carry the missing file's path in parentheses.
    EXPECT_EQ(BtrCallHistory[0][0], "S:00012 File:55 (" + path("FRADB55.bt6") + ") Station:2 OP:00 K:00 [" +
                                        path("FRADB55.bt6") + "]");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("Err: 12: The MicroKernel cannot find the specified file (" +
                                   path("FRADB55.bt6") + ")"),
              std::string::npos);
}

// The opened-paths list is read entry by entry without regard to case: a listed name in other
// letters counts, a listed longer name does not.
TEST_F(OpenClose, OpenedPathsMatchWholeEntries) {
    create({55}, 1);
    // The first entry matches station 1's path in other letters; the second is station 2's name
    // with ".old" added, so it matches nothing.
    PbSBtrCheminsOuverts = "C:\\AL_DATA\\FRADA55.BT6::C:\\AL_Data\\FRADB55.bt6.old::";
    std::filesystem::remove(hostOf(path("FRADA55.bt6")));
    FichierPervasiveOuvrir(0, 1, 2, 55, 0);
    EXPECT_FALSE(PbBBtrFileOpen[0][0][55]);
    EXPECT_EQ(boxes().size(), 1u) << "station 1 was listed, so its open was tried and reported";
    EXPECT_FALSE(PbBBtrFileOpen[0][1][55]);
    EXPECT_EQ(BtrCallHistory[0][1], "") << "station 2 was not listed: skipped without a word";
}

TEST_F(OpenClose, ANetworkDataFolderIsRefusedWithOneLine) {
    // A UNC data folder is refused before any file is touched.
    PbSDossierDataBase[0] = "\\\\server\\share\\AL_Data\\";
    FichierPervasiveOuvrir(0, 1, 2, 55, 0);
    FichierPervasiveOuvrir(0, 1, 2, 44, 0);
    // Two opens on the same network folder give a single log line.
    EXPECT_EQ(linesWith("Err: Data folder on a network path, files not opened: "
                        "\\\\server\\share\\AL_Data\\")
                  .size(),
              1u);
    EXPECT_FALSE(PbBBtrFileOpen[0][0][44]);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(OpenClose, OutOfRangeArgumentsAreReportedNotFollowed) {
    // Base 5, last station 21 and first station 0 are each refused with the subscript error, three
    // lines in all.
    FichierPervasiveOuvrir(5, 1, 1, 55, 0);
    FichierPervasiveOuvrir(0, 1, 21, 55, 0);
    FichierPervasiveFermer(0, 0, 1, 55);
    EXPECT_EQ(linesWith("Err: 9 (Subscript out of range").size(), 3u);
}

TEST_F(OpenClose, EngineVersionsHaveTheirShape) {
    GetVersionsMoteur();
    EXPECT_EQ(PbIBtrStatus, 0);
    // Each of the three version fields has a fixed shape; only the engine's minor number varies,
    // as two digits.
    EXPECT_TRUE(
        std::regex_match(PbSBtrEngineVersion,
                         std::regex(R"(Client:  1\.00\.076 \|Moteur:  3\.\d\d\.083 \|Serveur:  0\.00\.032)")))
        << PbSBtrEngineVersion;

    // An engine that answers 20 to every call leaves the version empty and raises no box.
    seams::setEngine(
        [](uint16_t, char*, void*, uint32_t*, char*, uint16_t, int16_t) -> int16_t { return 20; });
    GetVersionsMoteur();
    EXPECT_EQ(PbSBtrEngineVersion, "");
    EXPECT_TRUE(boxes().empty());
}
