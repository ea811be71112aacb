// SQLite form of a record-manager file: a header row with the create specification, one row
// per record with a column per key, one index per key. Busy time-out 0: a lock held by another
// process comes back at once as a lock status, which the callers retry.
#include "platform/btrcall/RecordFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <system_error>

#include "platform/Status.h"
#include "platform/StopSignals.h"
#include "platform/UniqueFd.h"
#include "platform/btrcall/Btrcall.h"

namespace platform::btrcall {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFormat = "AL3 record manager 1";

int16_t statusOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return StatusDiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return StatusAccessDenied;
        case ENOENT:
            return StatusFileNotFound;
        default:
            return StatusIoError;
    }
}

// db, when given, tells a full disk or a refusal behind an I/O failure from damage.
int16_t statusOf(int rc, int16_t whenLocked, sqlite3* db = nullptr) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return StatusOk;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return whenLocked;
        case SQLITE_FULL:
            return StatusDiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return StatusAccessDenied;
        case SQLITE_NOTADB:
            return StatusNotOurFile;
        case SQLITE_CONSTRAINT:
            return StatusDuplicateKey;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR: {
            const int error = db ? sqlite3_system_errno(db) : 0;
            if (error != 0 && statusOfErrno(error) != StatusIoError) return statusOfErrno(error);
            return (rc & 0xff) == SQLITE_CANTOPEN ? int16_t(StatusAccessDenied) : int16_t(StatusIoError);
        }
        default:
            return StatusIoError;
    }
}

int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string column(size_t k) { return "k" + std::to_string(k); }

constexpr const char* kHeaderTable = "CREATE TABLE al3_file(format TEXT NOT NULL, spec BLOB NOT NULL)";

// Each object the program makes for a file, by name, with the statement that makes it.
std::map<std::string, std::string> schemaObjects(const FileDef& def) {
    std::map<std::string, std::string> objects{{"al3_file", kHeaderTable}};
    std::string records = "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB NOT NULL";
    for (size_t k = 0; k < def.keys.size(); ++k) records += ", " + column(k) + " BLOB NOT NULL";
    objects["records"] = records + ")";
    for (size_t k = 0; k < def.keys.size(); ++k) {
        const bool dup = def.keys[k].duplicates;
        const std::string name = "key" + std::to_string(k);
        objects[name] = std::string(dup ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + name + " ON records(" +
                        column(k) + (dup ? ", id" : "") + ")";
    }
    return objects;
}

std::string schema(const FileDef& def) {
    // The header first: a file is read from it.
    const auto objects = schemaObjects(def);
    std::string sql = objects.at("al3_file") + ";" + objects.at("records") + ";";
    for (const auto& [name, statement] : objects)
        if (name != "al3_file" && name != "records") sql += statement + ";";
    return sql;
}

// One record-manager call is a few index steps: a call still running after this long is
// working through something the program never made, and a stop signal must not wait for it.
constexpr std::chrono::milliseconds kLongestCall{2000};
std::chrono::steady_clock::time_point callStart;

int boundWork(void*) {
    return platform::stopsignals::raised() || std::chrono::steady_clock::now() - callStart > kLongestCall;
}

void startCall() { callStart = std::chrono::steady_clock::now(); }

// The program keeps a connection open per file and station (about a hundred on a large site),
// each reading a few pages: without the per-connection lookaside slab and the page cache's
// up-front block, an idle connection costs a fraction of the memory. Set before SQLite starts.
int openDatabase(const fs::path& path, sqlite3** db, int flags) {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
    return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
}

void removeWithCompanions(const fs::path& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(path.string() + suffix), ec);
}

// SQLite's own refusal of what it read (no such table, a damaged or foreign file) says the file
// is not one of ours; anything else (a lock, a full disk, a refusal) is what it is.
int16_t foreignOrFault(int rc, sqlite3* db) {
    switch (rc & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_SCHEMA:
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            return StatusNotOurFile;
        default:
            return statusOf(rc, StatusFileLocked, db);
    }
}

// A side file of ours that an earlier run left read-only (SQLite gives it the database's
// permissions when it makes it) gets the database's permissions back. Never through a link.
bool giveBackWrites(const fs::path& side, const fs::path& database) {
    const platform::UniqueFd fd(::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sideStat {
    }, databaseStat{};
    if (!fd || ::fstat(fd.get(), &sideStat) != 0 || !S_ISREG(sideStat.st_mode) ||
        sideStat.st_uid != ::geteuid() || ::stat(database.c_str(), &databaseStat) != 0)
        return false;
    return ::fchmod(fd.get(), databaseStat.st_mode & 0666) == 0 && ::access(side.c_str(), W_OK) == 0;
}

// A file the program could only read would be opened read-only without a word: its deletes
// refused later, and the side files SQLite makes given its read-only permissions for good. So
// the file, its folder and the side files already there must take writes before SQLite opens it.
int16_t writable(const fs::path& path, std::string& why) {
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        why = "the file refuses writes (" + errnoText(errno) + ")";
        return statusOfErrno(errno);
    }
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = "its folder refuses writes (" + errnoText(errno) + ")";
        return statusOfErrno(errno);
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path side = path.string() + suffix;
        if (::access(side.c_str(), F_OK) != 0 || ::access(side.c_str(), W_OK) == 0) continue;
        const int refusal = errno;
        if (giveBackWrites(side, path)) continue;
        why = side.filename().string() + " refuses writes (" + errnoText(refusal) + ")";
        return statusOfErrno(refusal);
    }
    return StatusOk;
}

// A file of someone else's is read with its own SQL refused: no view, no trigger, and no
// function in its schema that is not harmless.
int16_t guard(sqlite3* db, std::string& why) {
    int done = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &done);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &done);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &done);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &done);
    sqlite3_progress_handler(db, 1000, boundWork, nullptr);
    sqlite3_busy_timeout(db, 0);

    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &list, nullptr);
    int16_t status = StatusOk;
    while (rc == SQLITE_OK && status == StatusOk && (rc = sqlite3_step(list)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const auto text = [list](int i) {
            const unsigned char* t = sqlite3_column_text(list, i);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        const std::string type = text(0), name = text(1);
        const bool ours = (type == "table" && (name == "records" || name.rfind("sqlite_", 0) == 0)) ||
                          (type == "table" && name == "al3_file" && text(2) == kHeaderTable) ||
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

// The header gives the keys; the records table and its indexes must then be exactly those the
// program makes for them.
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
    if (found != objects.size()) {
        why = "its tables or indexes are not all there";
        return StatusNotOurFile;
    }
    return StatusOk;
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
    const fs::path building = path.string() + ".al3new";
    removeWithCompanions(building);

    sqlite3* db = nullptr;
    int rc = openDatabase(building, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc == SQLITE_OK) {
        rc = exec(db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = exec(db, "BEGIN;" + schema(def));
        if (rc == SQLITE_OK) {
            sqlite3_stmt* header = nullptr;
            rc = sqlite3_prepare_v2(db, "INSERT INTO al3_file VALUES(?1, ?2)", -1, &header, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(header, 1, kFormat, -1, SQLITE_STATIC);
                sqlite3_bind_blob(header, 2, spec.data(), int(spec.size()), SQLITE_STATIC);
                rc = sqlite3_step(header) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
            }
            sqlite3_finalize(header);
        }
        if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    }
    const int16_t status = statusOf(rc, StatusFileLocked, db);
    sqlite3_close_v2(db);
    if (status != StatusOk) {
        removeWithCompanions(building);
        return status;
    }
    std::error_code ec;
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
    if (status == StatusOk && sqlite3_db_readonly(db, "main") == 1) {
        status = StatusAccessDenied;
        why = "opened read-only";
    }
    FileDef def;
    if (status == StatusOk) status = guard(db, why);
    if (status == StatusOk) status = readHeader(db, def, why);
    if (status == StatusOk) {
        const int mode = exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        status = statusOf(mode, StatusFileLocked, db);
    }
    if (status != StatusOk) {
        if (why.empty()) why = status == StatusDiskFull ? "its disk is full" : sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return status;
    }
    std::unique_ptr<RecordFile> file(new RecordFile(db, path, std::move(def)));
    if (int16_t prepared = file->prepare()) {
        why = "its statements do not prepare";
        return prepared;
    }
    out = std::move(file);
    return StatusOk;
}

int16_t RecordFile::prepare() {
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
    for (size_t k = 0; k < def_.keys.size() && rc == SQLITE_OK; ++k) {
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
    return rc == SQLITE_OK ? StatusOk : StatusNotOurFile;
}

int16_t RecordFile::insert(std::string_view record, int64_t& id) {
    startCall();
    std::vector<std::string> keys;
    keys.reserve(def_.keys.size());
    for (const KeyDef& key : def_.keys) keys.push_back(collationKey(key, keyOfRecord(key, record)));
    sqlite3_bind_blob(insert_, 1, record.data(), int(record.size()), SQLITE_STATIC);
    for (size_t k = 0; k < keys.size(); ++k)
        sqlite3_bind_blob(insert_, int(k + 2), keys[k].data(), int(keys[k].size()), SQLITE_STATIC);
    const int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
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
    return sqlite3_changes(db_) == 1 ? StatusOk : StatusConflict;
}

int16_t RecordFile::find(size_t keyNum, std::string_view collated, bool orGreater, int64_t& id,
                         std::string& record) {
    startCall();
    sqlite3_stmt* stmt = orGreater ? greaterOrEqual_[keyNum] : equal_[keyNum];
    sqlite3_bind_blob(stmt, 1, collated.data(), int(collated.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    int16_t status = StatusOk;
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(stmt, 0);
        const void* blob = sqlite3_column_blob(stmt, 1);
        record.assign(blob ? static_cast<const char*>(blob) : "", size_t(sqlite3_column_bytes(stmt, 1)));
        // A damaged row must not be read past its end nor handed on as a record.
        if (record.size() != def_.recordLength) status = StatusIoError;
    } else if (rc == SQLITE_DONE) {
        status = orGreater ? StatusEndOfFile : StatusKeyNotFound;
    } else {
        status = statusOf(rc, StatusRecordLocked, db_);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return status;
}

}  // namespace platform::btrcall
