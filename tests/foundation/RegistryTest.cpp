// Reg_GetValue / Reg_SetValue over the hive files: the status codes, the types, another process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/LogBuffers.h"
#include "foundation/Registry.h"
#include "foundation/SystemQueries.h"
#include "tests/support/ForeignLock.h"
#include "tests/support/TempSite.h"

namespace fs = std::filesystem;
namespace reg = platform::registry;
using Lib_Systeme::Reg_GetValue;
using Lib_Systeme::Reg_SetValue;

namespace {

// The key shared by most tests below.
const std::string kLook = "Software\\Vantremo\\Aerolune\\Look";

class Registry : public support::SiteTest {
protected:
    std::string read(uint32_t root, const std::string& path, const std::string& name, int32_t& status) {
        // Primed with "stale" so every case shows that Reg_GetValue overwrote the output, even
        // when it failed or found nothing.
        std::string result = "stale";
        status = Reg_GetValue(root, path, name, result);
        return result;
    }
    // Writes raw typed bytes straight through platform::registry, bypassing Reg_SetValue. A failed
    // ASSERT returns only from this helper, but it still fails the test.
    void putRaw(uint32_t root, const std::string& path, const std::string& name, uint32_t type,
                const std::string& data) {
        ASSERT_EQ(reg::createKey(root, path), 0);
        ASSERT_EQ(reg::setValue(root, path, name, type, data), 0);
    }
};

// Copies the four bytes in host order, so -42 is stored as its two's-complement bytes.
std::string dword(int32_t n) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &n, 4);
    return bytes;
}

}  // namespace

TEST_F(Registry, ReadsEachTypeAsText) {
    // String data carry their terminating NUL, which the read strips.
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Ok", reg::REG_SZ, std::string("Ok\0", 3));
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Empty", reg::REG_SZ, std::string("\0", 1));
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "One", reg::REG_DWORD, dword(1));
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Minus", reg::REG_DWORD, dword(-42));
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Path", reg::REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11));
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Bytes", reg::REG_BINARY, "\x01\x02\x03");
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Byte", reg::REG_BINARY, "\x01");
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "", reg::REG_SZ, std::string("default\0", 8));
    // Single-byte accented data are expected back as the multi-byte text in the case table.
    putRaw(reg::HKEY_LOCAL_MACHINE, kLook, "Accent", reg::REG_SZ, std::string("\xE9t\xE9\0", 4));
    const struct {
        const char* name;
        int32_t status;
        const char* text;
    } cases[] = {
        {"Ok", 0, "Ok"},    {"ok", 0, "Ok"},      {"Empty", 0, ""},
        {"One", 0, "1"},    {"Minus", 0, "-42"},  {"Path", 0, "%WINDIR%\\x"},
        {"Bytes", 234, ""}, {"Byte", 0, ""},      {"", 0, "default"},
        {"Missing", 0, ""}, {"Accent", 0, "été"},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, c.name, status), c.text) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

// An empty path, or an empty name on write, gives 1010, and the hive file is never created.
TEST_F(Registry, EmptyPathIs1010AndTouchesNothing) {
    int32_t status = -1;
    EXPECT_EQ(read(reg::HKEY_CURRENT_USER, "", "x", status), "");
    EXPECT_EQ(status, 1010);
    EXPECT_EQ(Reg_SetValue(reg::HKEY_CURRENT_USER, "", "x", "1"), 1010);
    EXPECT_EQ(Reg_SetValue(reg::HKEY_CURRENT_USER, "Software\\A", "", "1"), 1010);
    EXPECT_FALSE(fs::exists(reg::hiveFile(reg::HKEY_CURRENT_USER)));
}

// Reading from a missing key creates the key but not the value. The later write under
// Software\Microsoft shows the hive is still writable.
TEST_F(Registry, ReadOfAMissingKeyCreatesIt) {
    const std::string theme = "Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";
    int32_t status = -1;
    EXPECT_EQ(read(reg::HKEY_CURRENT_USER, theme, "ThemeActive", status), "");
    EXPECT_EQ(status, 0);
    uint32_t type = 0, size = 0;
    std::string data;
    EXPECT_EQ(reg::queryValue(reg::HKEY_CURRENT_USER, theme, "ThemeActive", type, data, 0, size),
              reg::ERROR_FILE_NOT_FOUND);  // the key is there, the value is not
    EXPECT_EQ(reg::setValue(reg::HKEY_CURRENT_USER, "Software\\Microsoft", "x", 1, "a"), 0);
}

TEST_F(Registry, WritesTextValues) {
    // The value is stored as REG_SZ with its NUL, three bytes in all, while an empty string is
    // stored with size 0.
    EXPECT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", "15", 4), 0);
    EXPECT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "StyleBis", ""), 0);
    uint32_t type = 0, size = 0;
    std::string data;
    EXPECT_EQ(reg::queryValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", type, data, 64, size), 0);
    EXPECT_EQ(type, uint32_t(reg::REG_SZ));
    EXPECT_EQ(data, std::string("15\0", 3));
    EXPECT_EQ(reg::queryValue(reg::HKEY_LOCAL_MACHINE, kLook, "StyleBis", type, data, 64, size), 0);
    EXPECT_EQ(size, 0u);
    int32_t status = -1;
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "Style", status), "15");
    // Accented text written through Reg_SetValue reads back unchanged.
    EXPECT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", "Été"), 0);
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "Style", status), "Été");
}

// With the hive read-only, an existing key still reads. A missing key fails with 5, because the
// read would have to create it, and a write fails with 5 while the old value stays.
TEST_F(Registry, UnwritableHiveGivesAccessDenied) {
    ASSERT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", "15"), 0);
    const fs::path hive = reg::hiveFile(reg::HKEY_LOCAL_MACHINE);
    fs::permissions(hive, fs::perms::owner_write, fs::perm_options::remove);
    int32_t status = -1;
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "Style", status), "15");  // the key exists
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, "Software\\New", "x", status), "");
    EXPECT_EQ(status, 5);
    EXPECT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", "20"), 5);
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "Style", status), "15");
}

// Root 0 picks current user for platformId 2 and local machine for 1; platformId 0 gives
// ERROR_INVALID_HANDLE.
TEST_F(Registry, RootZeroFollowsThePlatform) {
    PbTInfoVersionOS.platformId = 2;
    ASSERT_EQ(Reg_SetValue(0, kLook, "Where", "user"), 0);
    int32_t status = -1;
    EXPECT_EQ(read(reg::HKEY_CURRENT_USER, kLook, "Where", status), "user");
    PbTInfoVersionOS.platformId = 1;
    ASSERT_EQ(Reg_SetValue(0, kLook, "Where", "machine"), 0);
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "Where", status), "machine");
    PbTInfoVersionOS.platformId = 0;
    EXPECT_EQ(Reg_SetValue(0, kLook, "Where", "x"), reg::ERROR_INVALID_HANDLE);
}

TEST_F(Registry, AnotherProcessSeesTheValue) {
    const pid_t child = ::fork();
    // The child writes and leaves through _exit, skipping gtest teardown; its exit status carries
    // the result back to the parent.
    if (child == 0) ::_exit(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "FromChild", "yes") == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    int32_t code = -1;
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "FromChild", code), "yes");
    EXPECT_EQ(code, 0);
}

TEST_F(Registry, AWriteTheLockHoldsBackIsRefusedWithOneLine) {
    ASSERT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", "15"), 0);
    // A lock held on the hive's folder makes the next write fail with ERROR_LOCK_VIOLATION and
    // exactly one log line.
    support::OwnFolderLock holder(fs::path(reg::hiveFile(reg::HKEY_LOCAL_MACHINE)).parent_path());
    ASSERT_TRUE(holder.held());
    logbuffers::earlyBuffer().clear();
    EXPECT_EQ(Reg_SetValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", "20"), reg::ERROR_LOCK_VIOLATION);
    ASSERT_EQ(logbuffers::earlyBuffer().size(), 1u);
    EXPECT_NE(logbuffers::earlyBuffer()[0].find("Err: Reg_SetValue: Unable to write: " + kLook +
                                                " |Locked by another process of this account"),
              std::string::npos)
        << logbuffers::earlyBuffer()[0];
    // Once the lock is released, the earlier value "15" is still there, so the refused write
    // changed nothing.
    holder.letGo();
    int32_t status = -1;
    EXPECT_EQ(read(reg::HKEY_LOCAL_MACHINE, kLook, "Style", status), "15");
}
