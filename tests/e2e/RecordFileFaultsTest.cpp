// The real program on a data folder that is full or takes no writes, and on a message file made
// by someone else: each is said for what it is, and the program starts, answers and stops.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/Mounts.h"
#include "tests/support/WindowsFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kReplayEnd = "Traitement des données non encore traitées: End";

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The site's data files moved onto a disk of kib KiB mounted on their own folder.
support::Mount dataOnSmallDisk(const e2e::E2eSite& site, size_t kib) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::directory_iterator(site.dataFolder()))
        files[entry.path()] = support::readBytes(entry.path());
    support::Mount disk = support::Mount::tmpfs(site.dataFolder(), kib);
    for (const auto& [path, bytes] : files) std::ofstream(path, std::ios::binary) << bytes;
    return disk;
}

}  // namespace

// The file: station 1's messages as an endless view whose INSTEAD OF triggers would take
// every delete. Refused at its open with the reason; start-up goes on, the time is answered,
// and a stop signal ends the program in order.
TEST(RecordFileFaults, AMessageFileMadeBySomeoneElseIsRefusedAndTheProgramGoesOn) {
    e2e::E2eSite site;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((site.dataFolder() / "FRADA55.bt6").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE records;"
                           "CREATE VIEW records(id, data, k0) AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
                           "SELECT n + 1 FROM r) SELECT n, zeroblob(500), randomblob(16) FROM r;"
                           "CREATE TRIGGER keep INSTEAD OF INSERT ON records BEGIN SELECT 1; END;"
                           "CREATE TRIGGER gone INSTEAD OF DELETE ON records BEGIN SELECT 1; END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    site.addPlayerMessage(2, "20261210000001", "EVT", "<NoStation:2><CurrNature:Mus><CurrLib:Morceau B>");

    e2e::ProgramOptions options;
    options.answers = "abort";  // the report of the refused file: the program goes on
    e2e::E2eProgram program(site, options);
    ASSERT_TRUE(program.waitForLog(kReplayEnd)) << program.log();
    const auto reply = e2e::askTime(site.port(2));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->rfind("<Relaytone_Time:", 0), 0u) << *reply;

    const std::string log = program.log();
    EXPECT_NE(log.find("Err: File: C:\\AL_Data\\FRADA55.bt6 refused: it holds view records"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Err: 30: The file specified is not a MicroKernel file"), std::string::npos);
    EXPECT_FALSE(site.playerMessagesLeft(2)) << "the other station is replayed";
    EXPECT_EQ(program.terminate(10s), 0);
    EXPECT_NE(program.log().find("Pervasive Files: Closed"), std::string::npos);
}

// A data folder whose disk is full, or that takes no writes: every file says so with its own
// status and text, never the advice to restore it, and the status's box comes once.
TEST(RecordFileFaults, AFullOrReadOnlyDataFolderIsReportedAsWhatItIs) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"full", "Err: 18: The disk is full"},
        {"read-only", "Err: 46: Access to the requested file is denied (File locked ?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::E2eSite site(1);
        support::Mount disk = dataOnSmallDisk(site, 2048);
        if (!disk.mounted()) GTEST_SKIP() << disk.failure();
        std::optional<support::ReadOnly> readOnly;
        if (c.what == std::string("full"))
            support::fillDisk(site.dataFolder());
        else if (!readOnly.emplace(site.dataFolder()).ready())
            GTEST_SKIP() << readOnly->failure();

        e2e::ProgramOptions options;
        options.answers = "abort";
        e2e::E2eProgram program(site, options);
        ASSERT_TRUE(program.waitForLog(kReplayEnd)) << program.log();
        EXPECT_EQ(program.terminate(10s), 0);
        const std::string log = program.log();
        // The thirteen files of the base: those made when missing are not made, the others not opened.
        EXPECT_GE(count(log, c.text), 6u) << log;
        EXPECT_EQ(log.find("Faîtes une restauration"), std::string::npos) << log;
        EXPECT_EQ(log.find("Err: 2: "), std::string::npos) << log;
        EXPECT_EQ(log.find("Err: 30: "), std::string::npos) << log;
        EXPECT_EQ(count(program.errorOutput(), c.text), 1u) << program.errorOutput();
        readOnly.reset();
    }
}
