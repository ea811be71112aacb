// The statements of a file's schema: one header table, the records, one index per key.
#include "platform/btrcall/Schema.h"

namespace platform::btrcall {

// Key 3's column is k3, and its index, made in schemaObjects, is key3.
std::string column(size_t k) { return "k" + std::to_string(k); }

std::map<std::string, std::string> schemaObjects(const FileDef& def) {
    std::map<std::string, std::string> objects{
        {"al3_file", "CREATE TABLE al3_file(format TEXT NOT NULL, spec BLOB NOT NULL)"}};
    std::string records = "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB NOT NULL";
    for (size_t k = 0; k < def.keys.size(); ++k) records += ", " + column(k) + " BLOB NOT NULL";
    objects["records"] = records + ")";
    // A key with duplicates gets a plain index over its column and id, so equal keys sort by id;
    // any other key gets a unique index, whose violation on insert SQLite reports as a constraint
    // error.
    for (size_t k = 0; k < def.keys.size(); ++k) {
        const bool dup = def.keys[k].duplicates;
        const std::string name = "key" + std::to_string(k);
        objects[name] = std::string(dup ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + name + " ON records(" +
                        column(k) + (dup ? ", id" : "") + ")";
    }
    return objects;
}

std::string schema(const FileDef& def) {
    const auto objects = schemaObjects(def);
    // The header and records tables come first, since the indexes refer to records; the indexes
    // follow in the map's name order, so key10 comes before key2.
    std::string sql = objects.at("al3_file") + ";" + objects.at("records") + ";";
    for (const auto& [name, statement] : objects)
        if (name != "al3_file" && name != "records") sql += statement + ";";
    return sql;
}

}  // namespace platform::btrcall
