// The lock of the settings and registry writes: a private file of ours, never the folder itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderLock.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/process/RuntimeFolder.h"
#include "tests/support/ForeignLock.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace ini = platform::ini;
namespace reg = platform::registry;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kIni = "C:\\Settings\\AL3_Relaytone\\AL3_Relaytone.Ini";
const std::string kLook = "Software\\Vantremo\\Aerolune\\Look";

class FolderLock : public support::SiteTest {
protected:
    fs::path settingsFolder() const { return drive.host(kIni).parent_path(); }
    fs::path hiveFolder() const { return fs::path(reg::hiveFile(reg::HKEY_LOCAL_MACHINE)).parent_path(); }
};

}  // namespace

// The folders themselves may be locked by anyone who can read them: the writes go ahead at once.
TEST_F(FolderLock, AForeignLockOnTheFoldersHoldsNoWrite) {
    fs::create_directories(settingsFolder());
    ASSERT_EQ(ini::writeString(kIni, "S", "K", "0"), ini::WriteStatus::Written);
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, kLook), reg::ERROR_SUCCESS);
    const fs::path locked[] = {settingsFolder(), hiveFolder(), drive.host(kIni),
                               reg::hiveFile(reg::HKEY_LOCAL_MACHINE)};
    std::vector<std::unique_ptr<support::ForeignLock>> locks;
    for (const fs::path& path : locked) {
        locks.push_back(std::make_unique<support::ForeignLock>(path));
        ASSERT_TRUE(locks.back()->held()) << path;
    }
    const auto from = std::chrono::steady_clock::now();
    EXPECT_EQ(ini::writeString(kIni, "S", "K", "1"), ini::WriteStatus::Written) << locks[0]->holder();
    EXPECT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, kLook + "\\New"), reg::ERROR_SUCCESS);
    EXPECT_EQ(reg::setValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", reg::REG_SZ, std::string("15\0", 3)),
              reg::ERROR_SUCCESS);
    // Not even the lock's bounded wait: none of these is our lock.
    EXPECT_LT(std::chrono::steady_clock::now() - from, platform::FolderLock::kLongestWait);
    EXPECT_EQ(ini::getString(kIni, "S", "K", "", 255), "1");
    // No lock file in the folders others share: it is in our private runtime folder.
    EXPECT_EQ(fs::directory_iterator(settingsFolder())->path().filename(), "AL3_Relaytone.Ini");
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFolder()), fs::directory_iterator()), 1);
    size_t lockFiles = 0;
    for (const auto& entry : fs::directory_iterator(platform::process::runtimeFolder())) {
        if (!entry.path().filename().string().starts_with("lock-")) continue;
        ++lockFiles;
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(lockFiles, 2u) << "one for the settings folder, one for the hives'";
}

// Only our own processes can hold the lock, and only for the time of a write; one that holds it
// past the wait (stopped, or stuck on its disk) has the write refused, not waited on for ever.
TEST_F(FolderLock, OurOwnHolderPastTheWaitRefusesTheWriteUntilItLetsGo) {
    fs::create_directories(settingsFolder());
    ASSERT_EQ(ini::writeString(kIni, "S", "K", "0"), ini::WriteStatus::Written);
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, kLook), reg::ERROR_SUCCESS);
    support::OwnFolderLock settings(settingsFolder()), hives(hiveFolder());
    ASSERT_TRUE(settings.held());
    ASSERT_TRUE(hives.held());

    EXPECT_TRUE(platform::FolderLock(settingsFolder(), 50ms).timedOut());
    EXPECT_FALSE(platform::FolderLock(drive.root(), 50ms).timedOut()) << "another folder, another lock";
    EXPECT_EQ(ini::writeString(kIni, "S", "K", "1"), ini::WriteStatus::Locked);
    EXPECT_EQ(reg::setValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", reg::REG_SZ, std::string("15\0", 3)),
              reg::ERROR_LOCK_VIOLATION);
    EXPECT_EQ(ini::getString(kIni, "S", "K", "", 255), "0");

    settings.letGo();
    hives.letGo();
    EXPECT_EQ(ini::writeString(kIni, "S", "K", "1"), ini::WriteStatus::Written);
    EXPECT_EQ(reg::setValue(reg::HKEY_LOCAL_MACHINE, kLook, "Style", reg::REG_SZ, std::string("15\0", 3)),
              reg::ERROR_SUCCESS);
    EXPECT_EQ(ini::getString(kIni, "S", "K", "", 255), "1");
}
