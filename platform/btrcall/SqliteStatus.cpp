// Result codes to statuses: a lock, a full disk or a refusal is never taken for damage.
#include "platform/btrcall/SqliteStatus.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/btrcall/Btrcall.h"

namespace platform::btrcall {

// EDQUOT, a quota used up, counts as a full disk just as ENOSPC does.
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

int16_t statusOf(int rc, int16_t whenLocked, sqlite3* db) {
    // Masking keeps the primary code of an extended one: SQLITE_IOERR_WRITE, 778, becomes 10,
    // SQLITE_IOERR.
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
            // Only a connection can give the errno behind the failure; an errno that maps to a
            // specific status wins, so ENOSPC during a write reports a full disk rather than an
            // I/O error.
            const int error = db ? sqlite3_system_errno(db) : 0;
            if (error != 0 && statusOfErrno(error) != StatusIoError) return statusOfErrno(error);
            // Without such an errno, a file that could not be opened counts as refused.
            return (rc & 0xff) == SQLITE_CANTOPEN ? int16_t(StatusAccessDenied) : int16_t(StatusIoError);
        }
        default:
            return StatusIoError;
    }
}

int16_t foreignOrFault(int rc, sqlite3* db) {
    switch (rc & 0xff) {
        // These are what SQLite returns when the file's content or schema is not what the
        // statements expect, such as a missing table; each is taken as a file the program did not
        // make.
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

}  // namespace platform::btrcall
