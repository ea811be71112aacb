// Files the record manager refuses at their open, with the reason: a disk that is full, a file or
// folder that takes no writes, a schema the program never makes.
#include <gtest/gtest.h>

#include <fstream>

#include <sqlite3.h>
#include <unistd.h>

#include "tests/platform/btrcall/BtrcallFixture.h"
#include "tests/support/Mounts.h"
#include "tests/support/WindowsFiles.h"

using namespace btrtest;
namespace bc = platform::btrcall;
namespace fs = std::filesystem;

namespace {

const std::string kSpec55 = spec(500, {{{1, 16, 2}}});

class RefusedFiles : public support::SiteTest {
protected:
    void SetUp() override { fs::create_directories(folder()); }
    fs::path folder() const { return drive.root() / "AL_Data"; }
    fs::path host(const char* name) const { return folder() / name; }
    static std::string windows(const char* name) { return std::string("C:\\AL_Data\\") + name; }

    // A file of the program's with one record, closed.
    void makeFile(const char* name) {
        ASSERT_EQ(create(windows(name), kSpec55), 0);
        Handle h;
        ASSERT_EQ(h.open(windows(name)), 0);
        ASSERT_EQ(h.insert(recordWith(std::string(16, 'A'))), 0);
        ASSERT_EQ(h.close(), 0);
    }
    // Reads the record and deletes it: what the drain does with a file.
    static void takeRecord(Handle& h) {
        std::string key(16, '\0');
        ASSERT_EQ(h.get(bc::OpGetGreaterOrEqual, key), 0);
        EXPECT_EQ(h.remove(), 0);
    }
    bool sideFiles(const char* name) const {
        return fs::exists(host(name).string() + "-wal") || fs::exists(host(name).string() + "-shm");
    }
};

// SQL run straight on a file, as another tool would.
void tamper(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

}  // namespace

// The file among them: records a recursive view whose INSTEAD OF triggers would take
// every write. Each is refused at once, untouched, and says what it holds.
TEST_F(RefusedFiles, AFileTheProgramNeverMadeIsRefusedAtItsOpenWithTheReason) {
    struct Case {
        const char* what;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"records an endless view with INSTEAD OF triggers",
         "DROP TABLE records;"
         "CREATE VIEW records(id, data, k0) AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
         " SELECT n, zeroblob(500), randomblob(16) FROM r;"
         "CREATE TRIGGER keep INSTEAD OF INSERT ON records BEGIN SELECT 1; END;"
         "CREATE TRIGGER gone INSTEAD OF DELETE ON records BEGIN SELECT 1; END;",
         "view records"},
        {"a trigger on the records", "CREATE TRIGGER t AFTER DELETE ON records BEGIN SELECT 1; END;",
         "trigger t"},
        {"a table of its own", "CREATE TABLE extra(x);", "table extra"},
        {"a view beside the tables", "CREATE VIEW v AS SELECT 1;", "view v"},
        {"records with another column", "ALTER TABLE records ADD COLUMN more BLOB;",
         "records is not as the program makes it"},
        {"a key's index missing", "DROP INDEX key0;", "not all there"},
        {"an index on an expression", "DROP INDEX key0; CREATE UNIQUE INDEX key0 ON records(length(k0));",
         "key0 is not as the program makes it"},
        {"the header a view", "DROP TABLE al3_file; CREATE VIEW al3_file(format, spec) AS SELECT 1, 2;",
         "view al3_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFile("FRADB55.bt6");
        tamper(host("FRADB55.bt6"), c.sql);
        const std::string before = support::readBytes(host("FRADB55.bt6"));
        Handle h;
        EXPECT_EQ(h.open(windows("FRADB55.bt6")), bc::StatusNotOurFile);
        EXPECT_NE(bc::openRefusal().find(c.reason), std::string::npos) << bc::openRefusal();
        EXPECT_EQ(support::readBytes(host("FRADB55.bt6")), before);
        fs::remove(host("FRADB55.bt6"));
    }
    makeFile("FRADA55.bt6");
    Handle ours;
    EXPECT_EQ(ours.open(windows("FRADA55.bt6")), 0);
    EXPECT_EQ(bc::openRefusal(), "");
}

// A file, or its folder, that takes no writes would open read-only without a word and give its
// side files its read-only permissions for good: it is refused at its open, SQLite never opens
// it, and once it takes writes again it works as before.
TEST_F(RefusedFiles, AFileOrFolderThatRefusesWritesIsRefusedAtOnceAndLeavesNoSideFile) {
    struct Case {
        const char* what;
        bool folder;
        const char* reason;
    } cases[] = {
        {"the file", false, "the file refuses writes"},
        {"its folder", true, "refuses writes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFile("FRADA55.bt6");
        support::ReadOnly readOnly(c.folder ? folder() : host("FRADA55.bt6"));
        if (!readOnly.ready()) GTEST_SKIP() << readOnly.failure();
        Handle h;
        EXPECT_EQ(h.open(windows("FRADA55.bt6")), bc::StatusAccessDenied);
        EXPECT_NE(bc::openRefusal().find(c.reason), std::string::npos) << bc::openRefusal();
        EXPECT_FALSE(sideFiles("FRADA55.bt6"));

        readOnly.release();
        ASSERT_EQ(h.open(windows("FRADA55.bt6")), 0);
        takeRecord(h);
        ASSERT_EQ(h.close(), 0);
        fs::remove(host("FRADA55.bt6"));
    }
}

// A link planted in the data folder, in the file's place or a side file's, is never opened: the
// file it names stays as it was.
TEST_F(RefusedFiles, ALinkInTheFilesOrASideFilesPlaceIsRefused) {
    makeFile("FRADB55.bt6");
    const std::string target = support::readBytes(host("FRADB55.bt6"));
    struct Case {
        const char* what;
        const char* link;
        const char* reason;
    } cases[] = {
        {"the file", "FRADA55.bt6", "it is a symbolic link"},
        {"its write-ahead log", "FRADA55.bt6-wal", "FRADA55.bt6-wal is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.link) != "FRADA55.bt6") makeFile("FRADA55.bt6");
        fs::create_symlink(host("FRADB55.bt6"), host(c.link));
        Handle h;
        EXPECT_EQ(h.open(windows("FRADA55.bt6")), bc::StatusAccessDenied);
        EXPECT_EQ(bc::openRefusal(), c.reason);
        EXPECT_EQ(support::readBytes(host("FRADB55.bt6")), target);
        for (const char* name : {"FRADA55.bt6", "FRADA55.bt6-wal", "FRADA55.bt6-shm"}) fs::remove(host(name));
    }
}

// A side file an earlier run left read-only (as the program did before it refused such files):
// ours, so it gets the file's permissions back and the deletes go through.
TEST_F(RefusedFiles, ASideFileLeftReadOnlyTakesWritesAgain) {
    makeFile("FRADA55.bt6");
    const fs::path shm = host("FRADA55.bt6").string() + "-shm";
    std::ofstream{shm};  // empty, as a crash leaves it before SQLite sizes it
    fs::permissions(shm, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Handle h;
    ASSERT_EQ(h.open(windows("FRADA55.bt6")), 0) << bc::openRefusal();
    takeRecord(h);
    EXPECT_EQ(h.close(), 0);
}

// A full disk is what it is: 18 at the open of a file nobody holds and at a delete, and all
// works again once there is room.
TEST_F(RefusedFiles, AFullDiskIsStatus18UntilThereIsRoomAgain) {
    support::Mount disk = support::Mount::tmpfs(folder(), 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.failure();
    makeFile("FRADA55.bt6");
    makeFile("FRADB55.bt6");
    Handle held;
    ASSERT_EQ(held.open(windows("FRADA55.bt6")), 0);
    std::string key(16, '\0');
    ASSERT_EQ(held.get(bc::OpGetGreaterOrEqual, key), 0);

    support::fillDisk(folder());
    Handle other;
    EXPECT_EQ(other.open(windows("FRADB55.bt6")), bc::StatusDiskFull);
    EXPECT_EQ(bc::openRefusal(), "its disk is full");
    EXPECT_EQ(held.remove(), bc::StatusDiskFull);

    fs::remove(folder() / "filler");
    ASSERT_EQ(other.open(windows("FRADB55.bt6")), 0);
    takeRecord(other);
    ASSERT_EQ(held.get(bc::OpGetGreaterOrEqual, key), 0);
    EXPECT_EQ(held.remove(), 0);
    EXPECT_EQ(held.close(), 0);
    EXPECT_EQ(other.close(), 0);
}
