// The checks at a file's open: permissions first, then the schema, before anything is read.
#include "platform/btrcall/FileGuard.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/Status.h"
#include "platform/StopSignals.h"
#include "platform/UniqueFd.h"
#include "platform/btrcall/Btrcall.h"
#include "platform/btrcall/Schema.h"
#include "platform/btrcall/SqliteStatus.h"

namespace platform::btrcall {
namespace fs = std::filesystem;
namespace {

// One record-manager call is a few index steps: a call still running after this long is
// working through something the program never made, and a stop signal must not wait for it.
constexpr std::chrono::milliseconds kLongestCall{2000};
// One start time is shared by every connection. `startCall` must run before each call's SQLite
// work, or the bound counts from an older call.
std::chrono::steady_clock::time_point callStart;

// Runs as SQLite's progress handler; a nonzero return interrupts the running statement.
int boundWork(void*) {
    return platform::stopsignals::raised() || std::chrono::steady_clock::now() - callStart > kLongestCall;
}

// A side file of ours that an earlier run left read-only (SQLite gives it the database's
// permissions when it makes it) gets the database's permissions back. Never through a link.
bool giveBackWrites(const fs::path& side, const fs::path& database) {
    // `O_NOFOLLOW` makes a link fail the open, and only a regular file of this user is changed.
    // The database's bits are masked with 0666, so a database of 0664 gives 0664 and execute or
    // special bits never pass. `access` then confirms that writes are now allowed.
    const platform::UniqueFd fd(::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sideStat {};
    struct stat databaseStat {};
    if (!fd || ::fstat(fd.get(), &sideStat) != 0 || !S_ISREG(sideStat.st_mode) ||
        sideStat.st_uid != ::geteuid() || ::stat(database.c_str(), &databaseStat) != 0)
        return false;
    return ::fchmod(fd.get(), databaseStat.st_mode & 0666) == 0 && ::access(side.c_str(), W_OK) == 0;
}

}  // namespace

void startCall() { callStart = std::chrono::steady_clock::now(); }

// SQLite would give the side files it makes a read-only file's permissions, for good. A link
// planted in the data folder (the automation's, which other accounts may write) is never opened.
int16_t writable(const fs::path& path, std::string& why) {
    // `lstat` runs on all three names before any `access`, because `access` follows links.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = path.string() + suffix;
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            why = (*suffix ? file.filename().string() + " is" : std::string("it is")) + " a symbolic link";
            return StatusAccessDenied;
        }
    }
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        why = "the file refuses writes (" + errnoText(errno) + ")";
        return statusOfErrno(errno);
    }
    // A bare file name has an empty parent, which is checked as ".".
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // The folder needs write and search, since SQLite makes and removes the side files there.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = "its folder refuses writes (" + errnoText(errno) + ")";
        return statusOfErrno(errno);
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path side = path.string() + suffix;
        // Side files that are absent or already writable are skipped. `errno` from the failed
        // write check is kept before `giveBackWrites` can change it.
        if (::access(side.c_str(), F_OK) != 0 || ::access(side.c_str(), W_OK) == 0) continue;
        const int refusal = errno;
        if (giveBackWrites(side, path)) continue;
        why = side.filename().string() + " refuses writes (" + errnoText(refusal) + ")";
        return statusOfErrno(refusal);
    }
    return StatusOk;
}

// The connection is made defensive, with an untrusted schema and no triggers or views, before the
// schema is read. The progress handler runs every 1000 steps. A busy timeout of 0 makes a held
// lock fail at once instead of waiting.
int16_t guard(sqlite3* db, std::string& why) {
    int done = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &done);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &done);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &done);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &done);
    sqlite3_progress_handler(db, 1000, boundWork, nullptr);
    sqlite3_busy_timeout(db, 0);

    // Built once from a default `FileDef`; the stored `al3_file` SQL must match it exactly.
    static const std::string headerTable = schemaObjects(FileDef{}).at("al3_file");
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &list, nullptr);
    int16_t status = StatusOk;
    // `rc` is reset after each row so the loop goes on; the first foreign object stops it.
    while (rc == SQLITE_OK && status == StatusOk && (rc = sqlite3_step(list)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const auto text = [list](int i) {
            const unsigned char* t = sqlite3_column_text(list, i);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        const std::string type = text(0), name = text(1);
        // Only the records table, SQLite's own `sqlite_` tables, an exact `al3_file` and indexes
        // named "key…" pass. A view named v1 gives 30 with "it holds view v1…".
        const bool ours = (type == "table" && (name == "records" || name.rfind("sqlite_", 0) == 0)) ||
                          (type == "table" && name == "al3_file" && text(2) == headerTable) ||
                          (type == "index" && name.rfind("key", 0) == 0);
        if (!ours) {
            why = "it holds " + type + " " + name + ", which the program never makes";
            status = StatusNotOurFile;
        }
    }
    sqlite3_finalize(list);
    if (status != StatusOk) return status;
    return rc == SQLITE_DONE ? int16_t(StatusOk) : foreignOrFault(rc, db);
}

// Reads the first header row, then requires every non-internal schema object to have exactly the
// SQL that `schemaObjects(def)` makes for it.
int16_t readHeader(sqlite3* db, FileDef& def, std::string& why) {
    std::string format, spec;
    sqlite3_stmt* header = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT format, spec FROM al3_file", -1, &header, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(header)) == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(header, 0))
            format.assign(reinterpret_cast<const char*>(text));
        if (const void* blob = sqlite3_column_blob(header, 1))
            spec.assign(static_cast<const char*>(blob), size_t(sqlite3_column_bytes(header, 1)));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(header);
    // An empty `al3_file` leaves `rc` at `SQLITE_DONE`, which also goes to `foreignOrFault`.
    if (rc != SQLITE_OK) return foreignOrFault(rc, db);
    if (format != kFormat || parseSpec(spec, def) != StatusOk) {
        why = "no header of the program's files";
        return StatusNotOurFile;
    }

    const auto objects = schemaObjects(def);
    size_t found = 0;
    sqlite3_stmt* list = nullptr;
    rc = sqlite3_prepare_v2(
        db, "SELECT name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", -1, &list,
        nullptr);
    while (rc == SQLITE_OK && why.empty() && (rc = sqlite3_step(list)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const unsigned char* name = sqlite3_column_text(list, 0);
        const unsigned char* sql = sqlite3_column_text(list, 1);
        const std::string named = name ? reinterpret_cast<const char*>(name) : "";
        const auto it = objects.find(named);
        if (it == objects.end() || !sql || it->second != reinterpret_cast<const char*>(sql))
            why = named + " is not as the program makes it";
        else
            ++found;
    }
    sqlite3_finalize(list);
    if (!why.empty()) return StatusNotOurFile;
    if (rc != SQLITE_DONE) return foreignOrFault(rc, db);
    // Each matched name counts once, so fewer than expected means an object the definition needs
    // is absent.
    if (found != objects.size()) {
        why = "its tables or indexes are not all there";
        return StatusNotOurFile;
    }
    return StatusOk;
}

}  // namespace platform::btrcall
