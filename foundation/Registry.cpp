// Reads in two steps, as the Windows registry calls go: the size first, then the data.
#include "foundation/Registry.h"

#include <cstring>

#include "foundation/DailyLog.h"
#include "foundation/SystemQueries.h"
#include "platform/Cp1252.h"

namespace Lib_Systeme {
namespace {

namespace reg = platform::registry;

// A root of 0 means "choose the hive": platformId 1 gives HKEY_LOCAL_MACHINE and 2 gives
// HKEY_CURRENT_USER. Any other value, including 0 when the version was never read, gives
// ERROR_INVALID_HANDLE before the registry is touched. The root is taken by reference, so the
// caller's later calls use the hive chosen here.
int32_t openKey(uint32_t& root, const std::string& keyPath) {
    if (root == 0) {
        if (PbTInfoVersionOS.platformId == 1)
            root = reg::HKEY_LOCAL_MACHINE;
        else if (PbTInfoVersionOS.platformId == 2)
            root = reg::HKEY_CURRENT_USER;
        else
            return reg::ERROR_INVALID_HANDLE;
    }
    return reg::createKey(root, keyPath);
}

// The callers ignore the code: a write a lock stopped gets its line here. (A read has none: the
// day's header reads the registry while it writes its first line.)
int32_t reported(int32_t status, const std::string& keyPath) {
    // Only a lock violation gets a line. Every other failure goes back to the caller without a
    // trace.
    if (status == reg::ERROR_LOCK_VIOLATION)
        Lib_Public::TraceLog(
            -1, -1, -1,
            "Err: Reg_SetValue: Unable to write: " + keyPath + " |Locked by another process of this account");
    return status;
}

}  // namespace

int32_t Reg_GetValue(uint32_t root, const std::string& keyPath, const std::string& valueName,
                     std::string& result) {
    // Cleared first, so every early return and every failed query leaves an empty result.
    result.clear();
    if (keyPath.empty()) return reg::ERROR_BADKEY;
    if (const int32_t opened = openKey(root, keyPath); opened != reg::ERROR_SUCCESS) return opened;

    uint32_t type = reg::REG_NONE, size = 0;
    std::string data;
    // A probe with no room for data: it fills only the type and size, and its status is not
    // checked.
    reg::queryValue(root, keyPath, valueName, type, data, 0, size);
    // A size under 2 bytes, either no value or a string holding only its terminator, counts as
    // success with an empty result.
    if (size < 2) return reg::ERROR_SUCCESS;

    int32_t status = reg::ERROR_SUCCESS;
    switch (type) {
        case reg::REG_SZ:
        case reg::REG_EXPAND_SZ:
            status = reg::queryValue(root, keyPath, valueName, type, data, size + 1, size);
            if (status == reg::ERROR_SUCCESS) {
                // The terminator is dropped and the text is cut at any embedded zero before the
                // cp1252 to UTF-8 conversion. For example, "abc" stored with size 4 keeps 3 bytes.
                data.resize(std::min<size_t>(data.size(), size - 1));
                result = platform::cp1252::toUtf8(data.substr(0, data.find('\0')));
            }
            return status;
        case reg::REG_DWORD:
            status = reg::queryValue(root, keyPath, valueName, type, data, 4, size);
            // A reply that is not exactly 4 bytes leaves the result empty, even on success.
            if (status == reg::ERROR_SUCCESS && data.size() == 4) {
                int32_t number = 0;
                std::memcpy(&number, data.data(), 4);  // little-endian, as Windows stores it
                result = std::to_string(number);
            }
            return status;
        default:
            // Any other value type gives ERROR_MORE_DATA with an empty result.
            return reg::ERROR_MORE_DATA;
    }
}

int32_t Reg_SetValue(uint32_t root, const std::string& keyPath, const std::string& valueName,
                     const std::string& value, uint32_t /*valueType*/) {
    if (keyPath.empty() || valueName.empty()) return reg::ERROR_BADKEY;
    if (const int32_t opened = openKey(root, keyPath); opened != reg::ERROR_SUCCESS)
        return reported(opened, keyPath);
    // The requested type is ignored and the value is always written as REG_SZ. An empty value is
    // written as zero bytes; any other value is converted to cp1252 with its terminator added.
    const std::string data = value.empty() ? std::string() : platform::cp1252::fromUtf8(value) + '\0';
    return reported(reg::setValue(root, keyPath, valueName, reg::REG_SZ, data), keyPath);
}

}  // namespace Lib_Systeme
