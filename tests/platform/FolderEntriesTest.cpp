// Entries of a shared folder acted on through its descriptor: only plain names, and only the
// entry that was checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/FolderEntries.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace fs = std::filesystem;
namespace folderentries = platform::folderentries;

namespace {

// Per the cases, a plain name is non-empty, not . or .., and holds no backslash and no control
// character such as a line feed, bell or DEL; a leading dot is allowed.
TEST(FolderEntries, OnlyNamesThatLeadNowhereElseArePlain) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"20240301.Log", true},
        {"Relaytone_20240301_01.Log", true},
        {".hidden.tmp", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a\\..\\b.log", false},
        {"20240301\\x.log", false},
        {"line\nbreak.log", false},
        {"bell\x07.log", false},
        {"del\x7f.log", false},
    };
    for (const auto& c : cases) EXPECT_EQ(folderentries::isPlainName(c.name), c.plain) << c.name;
}

class FolderEntriesIn : public support::SiteTest {};

// The entry checked is the one removed: another in its place meanwhile, or a folder, stays.
TEST_F(FolderEntriesIn, OnlyTheEntryThatWasCheckedIsRemoved) {
    const fs::path folder = drive.root() / "Logs", elsewhere = drive.root() / "kept.log";
    fs::create_directories(folder);
    std::ofstream(elsewhere) << "kept";
    for (const char* name : {"old.Log", "swapped.Log"}) std::ofstream(folder / name) << "x";
    fs::create_directory(folder / "folder.Log");
    // The folder is opened once; names, statOf and removeChecked then act on its entries by name.
    const folderentries::Folder listed(folder);
    ASSERT_TRUE(listed.isOpen());
    auto names = listed.names();
    // Sorted so the check does not depend on the order names returns.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.Log", "old.Log", "swapped.Log"}));

    struct stat old {
    }, swapped{}, folderEntry{};
    ASSERT_TRUE(listed.statOf("old.Log", old));
    ASSERT_TRUE(listed.statOf("swapped.Log", swapped));
    ASSERT_TRUE(listed.statOf("folder.Log", folderEntry));
    // After its stat was taken, swapped.Log becomes a hard link to kept.log, another file under
    // the same name.
    fs::remove(folder / "swapped.Log");
    fs::create_hard_link(elsewhere, folder / "swapped.Log");

    // Removal happens only while the entry matches the stat given: 0 when removed, ENOENT once
    // gone, ESTALE when another file holds the name, EISDIR for a folder.
    EXPECT_EQ(listed.removeChecked("old.Log", old), 0);
    EXPECT_EQ(listed.removeChecked("old.Log", old), ENOENT);
    EXPECT_EQ(listed.removeChecked("swapped.Log", swapped), ESTALE);
    EXPECT_EQ(listed.removeChecked("folder.Log", folderEntry), EISDIR);
    // The refused removals left the swapped entry, the folder and the linked file's contents as
    // they were.
    EXPECT_TRUE(fs::exists(folder / "swapped.Log"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.Log"));
    EXPECT_EQ(support::readBytes(elsewhere), "kept");
}

}  // namespace
