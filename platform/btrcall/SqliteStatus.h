// SQLite's result codes, and the system error behind an I/O failure, as record-manager statuses.
#pragma once

#include <cstdint>

struct sqlite3;

namespace platform::btrcall {

// 18 for a full disk, 46 for a refusal, 12 for a missing file, 2 for anything else.
int16_t statusOfErrno(int error);
// whenLocked for a lock another connection holds; db, when given, tells a full disk or a
// refusal behind an I/O failure from damage.
int16_t statusOf(int rc, int16_t whenLocked, sqlite3* db = nullptr);
// SQLite's refusal of what it read (no such table, a damaged or foreign file) is 30, the file is
// not one of ours; anything else (a lock, a full disk, a refusal) is what it is.
int16_t foreignOrFault(int rc, sqlite3* db);

}  // namespace platform::btrcall
