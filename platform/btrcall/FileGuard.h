// What a file must be before the record manager works on it, and the bound on every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/btrcall/FileSpec.h"

struct sqlite3;

namespace platform::btrcall {

// The file, its folder and the side files already there take writes (a side file of ours left
// read-only gets the file's permissions back); else 46 (18, 12) and why. Before SQLite opens
// it: a file it could only read would be opened read-only without a word.
int16_t writable(const std::filesystem::path& path, std::string& why);
// Sets the connection up for a file of someone else's (no view, no trigger, only harmless
// functions in its schema, every call bounded) and refuses one that holds what the program
// never makes: 30 and why.
int16_t guard(sqlite3* db, std::string& why);
// The header's definition; the records table and its indexes exactly those the program makes
// for it, or 30 and why.
int16_t readHeader(sqlite3* db, FileDef& def, std::string& why);
// A record-manager call begins: its bound runs from here.
void startCall();

}  // namespace platform::btrcall
