// SQLite form of a record-manager file: a header row with the create specification, one row
// per record with a column per key, one index per key. Busy time-out 0: a lock held by another
// process comes back at once as a lock status, which the callers retry.
#include "platform/btrcall/RecordFile.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/btrcall/Btrcall.h"
#include "platform/btrcall/FileGuard.h"
#include "platform/btrcall/Schema.h"
#include "platform/btrcall/SqliteStatus.h"

namespace platform::btrcall {
namespace fs = std::filesystem;
namespace {

// Runs each statement in sql in turn and returns the first failing result code, or SQLITE_OK; with
// no error-text pointer, callers read the message from sqlite3_errmsg instead.
int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The program keeps a connection open per file and station (about a hundred on a large site),
// each reading a few pages: without the per-connection lookaside slab and the page cache's
// up-front block, an idle connection costs a fraction of the memory. Set before SQLite starts.
int openDatabase(const fs::path& path, sqlite3** db, int flags) {
    // The lambda runs once, on the first open, and C++ makes that first run thread-safe; later
    // opens skip it.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
    // SQLITE_OPEN_NOFOLLOW makes SQLite refuse a path that is a symbolic link, whatever flags the
    // caller passes.
    return sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
}

void removeWithCompanions(const fs::path& path) {
    // The error_code overload keeps a missing name from throwing; the empty suffix takes the
    // database itself, the others what WAL and rollback journaling leave beside it.
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(path.string() + suffix), ec);
}

}  // namespace

RecordFile::RecordFile(sqlite3* db, fs::path path, FileDef def)
    : db_(db), path_(std::move(path)), def_(std::move(def)) {}

RecordFile::~RecordFile() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(remove_);
    for (sqlite3_stmt* s : equal_) sqlite3_finalize(s);
    for (sqlite3_stmt* s : greaterOrEqual_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

int16_t RecordFile::create(const fs::path& path, std::string_view spec) {
    FileDef def;
    if (int16_t status = parseSpec(spec, def)) return status;
    // For /data/cust.dat the file is built as /data/cust.dat.al3new; whatever an earlier failed
    // build left under that name, side files included, is removed first.
    const fs::path building = path.string() + ".al3new";
    removeWithCompanions(building);

    sqlite3* db = nullptr;
    int rc = openDatabase(building, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc == SQLITE_OK) {
        // WAL is set before BEGIN because SQLite cannot change the journal mode inside a
        // transaction; tables, indexes and header row then commit together or not at all.
        rc = exec(db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = exec(db, "BEGIN;" + schema(def));
        if (rc == SQLITE_OK) {
            sqlite3_stmt* header = nullptr;
            rc = sqlite3_prepare_v2(db, "INSERT INTO al3_file VALUES(?1, ?2)", -1, &header, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(header, 1, kFormat, -1, SQLITE_STATIC);
                // Static binding is enough: spec outlives the step, and the statement is finalized
                // before this function returns.
                sqlite3_bind_blob(header, 2, spec.data(), int(spec.size()), SQLITE_STATIC);
                rc = sqlite3_step(header) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
            }
            sqlite3_finalize(header);
        }
        if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    }
    // A lock here becomes StatusFileLocked; db may be null when the open failed, and statusOf then
    // maps the code without a system error.
    const int16_t status = statusOf(rc, StatusFileLocked, db);
    sqlite3_close_v2(db);
    if (status != StatusOk) {
        removeWithCompanions(building);
        return status;
    }
    std::error_code ec;
    // On POSIX the rename replaces a file already at path in one step, so readers see either the
    // old file or the whole new one.
    fs::rename(building, path, ec);
    if (ec) {
        removeWithCompanions(building);
        return ec == std::errc::permission_denied ? StatusAccessDenied : StatusIoError;
    }
    return StatusOk;
}

int16_t RecordFile::open(const fs::path& path, std::unique_ptr<RecordFile>& out, std::string& why) {
    startCall();
    if (int16_t status = writable(path, why)) return status;
    sqlite3* db = nullptr;
    const int rc = openDatabase(path, &db, SQLITE_OPEN_READWRITE);
    int16_t status = statusOf(rc, StatusFileLocked, db);
    // Checked even after writable passed, since SQLite falls back to read-only instead of failing
    // when it cannot write.
    if (status == StatusOk && sqlite3_db_readonly(db, "main") == 1) {
        status = StatusAccessDenied;
        why = "opened read-only";
    }
    FileDef def;
    // Each check runs only while the previous one succeeded, so the first failure's status and why
    // are the ones returned.
    if (status == StatusOk) status = guard(db, why);
    if (status == StatusOk) status = readHeader(db, def, why);
    if (status == StatusOk) {
        // Setting WAL again also converts a file kept in another journal mode; in WAL mode
        // synchronous=NORMAL syncs at checkpoints rather than at each commit.
        const int mode = exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        status = statusOf(mode, StatusFileLocked, db);
    }
    if (status != StatusOk) {
        if (why.empty()) why = status == StatusDiskFull ? "its disk is full" : sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return status;
    }
    std::unique_ptr<RecordFile> file(new RecordFile(db, path, std::move(def)));
    // On failure the destructor of file finalizes what was prepared and closes the connection; out
    // is left untouched.
    if (int16_t prepared = file->prepare()) {
        why = "its statements do not prepare";
        return prepared;
    }
    out = std::move(file);
    return StatusOk;
}

int16_t RecordFile::prepare() {
    // With two keys this builds INSERT INTO records(data, k0, k1) VALUES(?1, ?2, ?3): parameter
    // k+2 carries key k.
    std::string columns = "data", values = "?1";
    for (size_t k = 0; k < def_.keys.size(); ++k) {
        columns += ", " + column(k);
        values += ", ?" + std::to_string(k + 2);
    }
    int rc = sqlite3_prepare_v3(db_, ("INSERT INTO records(" + columns + ") VALUES(" + values + ")").c_str(),
                                -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(db_, "DELETE FROM records WHERE id = ?1 AND data = ?2", -1,
                                SQLITE_PREPARE_PERSISTENT, &remove_, nullptr);
    // The loop stops at the first failure, but each handle is pushed, null or not, so the
    // destructor finalizes what was prepared; finalizing null is a no-op in SQLite.
    for (size_t k = 0; k < def_.keys.size() && rc == SQLITE_OK; ++k) {
        // For a key with duplicates, ordering by the column and then id matches that key's index,
        // so LIMIT 1 gives the equal record with the lowest id.
        const std::string order =
            " ORDER BY " + column(k) + (def_.keys[k].duplicates ? ", id" : "") + " LIMIT 1";
        sqlite3_stmt* equal = nullptr;
        sqlite3_stmt* greater = nullptr;
        rc = sqlite3_prepare_v3(db_,
                                ("SELECT id, data FROM records WHERE " + column(k) + " = ?1" + order).c_str(),
                                -1, SQLITE_PREPARE_PERSISTENT, &equal, nullptr);
        equal_.push_back(equal);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v3(
                db_, ("SELECT id, data FROM records WHERE " + column(k) + " >= ?1" + order).c_str(), -1,
                SQLITE_PREPARE_PERSISTENT, &greater, nullptr);
        greaterOrEqual_.push_back(greater);
    }
    // A statement that does not prepare means the schema does not fit the definition.
    return rc == SQLITE_OK ? StatusOk : StatusNotOurFile;
}

int16_t RecordFile::insert(std::string_view record, int64_t& id) {
    startCall();
    // The collation keys stay in this vector until after the step, which the static bindings of
    // their bytes require; record must likewise stay valid for the call.
    std::vector<std::string> keys;
    keys.reserve(def_.keys.size());
    for (const KeyDef& key : def_.keys) keys.push_back(collationKey(key, keyOfRecord(key, record)));
    sqlite3_bind_blob(insert_, 1, record.data(), int(record.size()), SQLITE_STATIC);
    for (size_t k = 0; k < keys.size(); ++k)
        sqlite3_bind_blob(insert_, int(k + 2), keys[k].data(), int(keys[k].size()), SQLITE_STATIC);
    const int rc = sqlite3_step(insert_);
    // Reset and cleared after every step, success or not, so the statement keeps no lock and no
    // pointer into the caller's record or the local keys.
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    // A unique index rejecting a key yields SQLITE_CONSTRAINT, which statusOf turns into the
    // duplicate-key status; a lock becomes the record-locked status.
    if (rc != SQLITE_DONE) return statusOf(rc, StatusRecordLocked, db_);
    id = sqlite3_last_insert_rowid(db_);
    return StatusOk;
}

int16_t RecordFile::remove(int64_t id, std::string_view asRead) {
    startCall();
    sqlite3_bind_int64(remove_, 1, id);
    sqlite3_bind_blob(remove_, 2, asRead.data(), int(asRead.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(remove_);
    sqlite3_reset(remove_);
    sqlite3_clear_bindings(remove_);
    if (rc != SQLITE_DONE) return statusOf(rc, StatusRecordLocked, db_);
    // No row changed means the id is gone or its data no longer equals asRead; both count as a
    // conflict.
    return sqlite3_changes(db_) == 1 ? StatusOk : StatusConflict;
}

int16_t RecordFile::find(size_t keyNum, std::string_view collated, bool orGreater, int64_t& id,
                         std::string& record) {
    startCall();
    // keyNum must be below the number of keys; it indexes the statement vectors unchecked.
    sqlite3_stmt* stmt = orGreater ? greaterOrEqual_[keyNum] : equal_[keyNum];
    sqlite3_bind_blob(stmt, 1, collated.data(), int(collated.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    int16_t status = StatusOk;
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(stmt, 0);
        const void* blob = sqlite3_column_blob(stmt, 1);
        // An empty blob comes back as a null pointer, hence the empty-string fallback; the length
        // comes from sqlite3_column_bytes, not from a terminator.
        record.assign(blob ? static_cast<const char*>(blob) : "", size_t(sqlite3_column_bytes(stmt, 1)));
        // A damaged row must not be read past its end nor handed on as a record.
        if (record.size() != def_.recordLength) status = StatusIoError;
    } else if (rc == SQLITE_DONE) {
        // No row: an equal search found no such key, while an at-least search ran past the last
        // key.
        status = orGreater ? StatusEndOfFile : StatusKeyNotFound;
    } else {
        status = statusOf(rc, StatusRecordLocked, db_);
    }
    // Resetting ends the read, so the snapshot this search used is not held until the next call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return status;
}

}  // namespace platform::btrcall
