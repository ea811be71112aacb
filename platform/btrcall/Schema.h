// The tables and indexes the program makes for a record-manager file, statement by statement.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "platform/btrcall/FileSpec.h"

namespace platform::btrcall {

// The header row's format text.
inline constexpr const char* kFormat = "AL3 record manager 1";

// The records table's column of key k.
std::string column(size_t k);
// Each object by name ("al3_file", "records", "key0", ...) with the statement that makes it, as
// SQLite keeps it in the file's schema.
std::map<std::string, std::string> schemaObjects(const FileDef& def);
// All of them, the header first, each ended by ";".
std::string schema(const FileDef& def);

}  // namespace platform::btrcall
