// The profile-file engine: Windows rules on read, byte-for-byte keeping and atomic replacement on write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace ini = platform::ini;
namespace fs = std::filesystem;
using support::readBytes;

namespace {

// file is the Windows path given to the ini functions; host is where the tests expect it under
// drive.root().
class IniFile : public support::SiteTest {
protected:
    const std::string file = "C:\\Settings\\Test.ini";
    fs::path host() const { return drive.root() / "Settings" / "Test.ini"; }
    // Binary mode, so line ends and encodings land exactly as given; the folder is created first.
    void writeRaw(const std::string& bytes) {
        fs::create_directories(host().parent_path());
        std::ofstream(host(), std::ios::binary) << bytes;
    }
    static ino_t inodeOf(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    std::string get(const std::string& section, const std::string& key, size_t buffer = 255) {
        return ini::getString(file, section, key, "dflt", buffer);
    }
};

}  // namespace

// A file as the automation's tools leave it: CRLF, Windows-1252, comments, a duplicate section.
TEST_F(IniFile, ReadsAWindowsWrittenFile) {
    support::writeWindowsFile(host(),
                              "; réglages\n"
                              "[Général]\n"
                              "Nom = Radio Été  \n"
                              "Quoted=\"  spaced  \"\n"
                              "Single='x'\n"
                              "Half=\"open\n"
                              "Empty=\n"
                              "Eq=a=b\n"
                              "\n"
                              "[ udp_in_01 ]\n"
                              "Port=5000\n"
                              "port=6000\n"
                              "[GÉNÉRAL]\n"
                              "Nom=second\n"
                              "Extra=only here\n");
    // Names match regardless of case, accents included, and of outer spaces; the first of two same
    // keys wins, a duplicate section still supplies keys only it has, a value loses outer spaces
    // and a matched pair of quotes but keeps a lone quote, and only the first = splits; an empty
    // section or key gives the default.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Général", "Nom", "Radio Été"},
        {"général", "NOM", "Radio Été"},
        {"Général", "Quoted", "  spaced  "},
        {"Général", "Single", "x"},
        {"Général", "Half", "\"open"},
        {"Général", "Empty", ""},
        {"Général", "Eq", "a=b"},
        {"UDP_In_01", "Port", "5000"},
        {"Général", "Extra", "only here"},
        {"Général", "Missing", "dflt"},
        {"Nowhere", "Nom", "dflt"},
        {" Général ", " Nom ", "Radio Été"},
        {"", "Nom", "dflt"},
        {"Général", "", "dflt"},
    };
    for (const auto& c : cases) EXPECT_EQ(get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFile, CutsToTheBufferAndDefaultsWhenTheFileIsMissing) {
    support::writeWindowsFile(
        host(), "[S]\nLong=" + std::string(300, 'x') + "\nAccents=" + std::string(10, 'e') + "éé\n");
    // A buffer of 255 yields at most 254 characters; with 12, ten e and one é fit, though é takes
    // two bytes in UTF-8.
    EXPECT_EQ(get("S", "Long"), std::string(254, 'x'));
    EXPECT_EQ(get("S", "Accents", 12), std::string(10, 'e') + "é");  // characters, not bytes
    // A missing file and an unmapped drive letter give the default, and the default itself is cut
    // to 254.
    EXPECT_EQ(ini::getString("C:\\Settings\\None.ini", "S", "Long", "dflt", 255), "dflt");
    EXPECT_EQ(ini::getString("Q:\\unmapped.ini", "S", "Long", "dflt", 255), "dflt");
    EXPECT_EQ(ini::getString("C:\\Settings\\None.ini", "S", "K", std::string(300, 'd'), 255),
              std::string(254, 'd'));
}

TEST_F(IniFile, DamagedFilesNeverCrashTheReader) {
    // Embedded NULs, no final newline, lone CRs around a one-MiB key, a byte-order mark, stray
    // brackets and a hundred thousand [ must each be read without a crash.
    const std::string cases[] = {
        std::string("[S]\0\0K=1\0\r\n", 12),
        "[S]\r\nK=no final newline",
        "[S]\r" + std::string(1 << 20, 'k') + "=v\rK=2",
        "\xEF\xBB\xBF[S]\nK=bom",
        "[[[]]]\n=\n==\n[\n]\nK=x",
        std::string(100000, '['),
    };
    for (const std::string& bytes : cases) {
        writeRaw(bytes);
        (void)get("S", "K");
    }
    // Three of those shapes must also give the right value: a last line with no newline, a leading
    // byte-order mark skipped, a lone CR taken as a line end.
    writeRaw("[S]\r\nK=no final newline");
    EXPECT_EQ(get("S", "K"), "no final newline");
    writeRaw("\xEF\xBB\xBF[S]\nK=bom");
    EXPECT_EQ(get("S", "K"), "bom");
    writeRaw("[S]\rA=1\rK=2");
    EXPECT_EQ(get("S", "K"), "2");
}

// A folder or a named pipe where the file should be reads as a missing file: no throw, no wait.
TEST_F(IniFile, FolderOrPipeInTheFilesPlaceReadsAsMissing) {
    // A folder at the file's path: reads give the default and writes are refused.
    fs::create_directories(host());
    EXPECT_EQ(get("S", "K"), "dflt");
    EXPECT_EQ(ini::writeString(file, "S", "K", "v"), ini::WriteStatus::AccessDenied);
    fs::remove(host());
    // Opening a named pipe for reading can block until a writer comes, so a returned default shows
    // it was not opened as a file.
    ASSERT_EQ(::mkfifo(host().c_str(), 0600), 0);
    EXPECT_EQ(get("S", "K"), "dflt");
    EXPECT_EQ(ini::writeString(file, "S", "K", "v"), ini::WriteStatus::AccessDenied);
}

// Only the matched line changes: its indent stays, the spaces around = and the old value go, and
// the [B] section's LF line ends stay LF.
TEST_F(IniFile, WriteKeepsEveryOtherByte) {
    const std::string before =
        "; comment kept\r\n[A]\r\nx = 1 \r\n  Key = old\r\n; tail comment\r\n\r\n[B]\ny=2\n";
    writeRaw(before);
    ASSERT_EQ(ini::writeString(file, "a", "KEY", "new"), ini::WriteStatus::Written);
    EXPECT_EQ(readBytes(host()),
              "; comment kept\r\n[A]\r\nx = 1 \r\n  Key=new\r\n; tail comment\r\n\r\n[B]\ny=2\n");

    // A new key goes after the last non-blank line of its section, here the tail comment, ahead of
    // the blank line; a new section goes at the end with CRLF lines and its value in Windows-1252.
    ASSERT_EQ(ini::writeString(file, "A", "added", "v"), ini::WriteStatus::Written);
    ASSERT_EQ(ini::writeString(file, "C", "k", "été"), ini::WriteStatus::Written);
    EXPECT_EQ(readBytes(host()),
              "; comment kept\r\n[A]\r\nx = 1 \r\n  Key=new\r\n; tail comment\r\nadded=v\r\n\r\n"
              "[B]\ny=2\n[C]\r\nk=\xE9t\xE9\r\n");
    EXPECT_EQ(get("C", "k"), "été");
}

TEST_F(IniFile, WriteCreatesFileSectionAndKeyAndEndsTheLastLine) {
    // Without its folder the write is PathNotFound; the folder is not created.
    ASSERT_EQ(ini::writeString(file, "S", "K", "1"), ini::WriteStatus::PathNotFound);
    fs::create_directories(host().parent_path());
    ASSERT_EQ(ini::writeString(file, "S", "K", "1"), ini::WriteStatus::Written);
    EXPECT_EQ(readBytes(host()), "[S]\r\nK=1\r\n");
    // An unterminated last line gets its CRLF before a new key, and a replaced last line ends in
    // CRLF too.
    writeRaw("[S]\r\nA=1");
    ASSERT_EQ(ini::writeString(file, "S", "B", "2"), ini::WriteStatus::Written);
    EXPECT_EQ(readBytes(host()), "[S]\r\nA=1\r\nB=2\r\n");
    writeRaw("[S]\r\nA=1");
    ASSERT_EQ(ini::writeString(file, "S", "A", "3"), ini::WriteStatus::Written);
    EXPECT_EQ(readBytes(host()), "[S]\r\nA=3\r\n");
}

TEST_F(IniFile, WriteFindsFoldersWithoutRegardToCase) {
    // The folder exists only in lower case, yet upper- and mixed-case paths reach it.
    fs::create_directories(drive.root() / "settings");
    ASSERT_EQ(ini::writeString("C:\\SETTINGS\\test.ini", "S", "K", "1"), ini::WriteStatus::Written);
    EXPECT_EQ(ini::getString("c:\\Settings\\TEST.INI", "s", "k", "", 255), "1");
}

TEST_F(IniFile, RefusesLineBreaksAndNamesThatWouldCorruptTheFile) {
    writeRaw("[S]\r\nK=1\r\n");
    // A line break in a value, a break or ] in a section, an = or leading [ in a key, or a name of
    // only spaces could forge other lines, so each is refused and the file stays as it was.
    const struct {
        const char* section;
        const char* key;
        const char* value;
        ini::WriteStatus status;
    } cases[] = {
        {"S", "K", "a\r\nb=c", ini::WriteStatus::InvalidValue},
        {"S", "K", "a\nb", ini::WriteStatus::InvalidValue},
        {"S\r\n[T]", "K", "v", ini::WriteStatus::InvalidName},
        {"S]", "K", "v", ini::WriteStatus::InvalidName},
        {"S", "K=1", "v", ini::WriteStatus::InvalidName},
        {"S", "[T]", "v", ini::WriteStatus::InvalidName},
        {"  ", "K", "v", ini::WriteStatus::InvalidName},
        {"S", "  ", "v", ini::WriteStatus::InvalidName},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::writeString(file, c.section, c.key, c.value), c.status) << c.section << "/" << c.key;
    EXPECT_EQ(readBytes(host()), "[S]\r\nK=1\r\n");
}

TEST_F(IniFile, ReadOnlyFileIsRefusedAndKeepsItsPermissionsOtherwise) {
    writeRaw("[S]\r\nK=1\r\n");
    fs::permissions(host(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(ini::writeString(file, "S", "K", "2"), ini::WriteStatus::AccessDenied);
    EXPECT_EQ(get("S", "K"), "1");
    fs::permissions(host(), fs::perms::owner_write | fs::perms::owner_read | fs::perms::group_read);
    // Once writable again, the replaced file keeps the mode it had.
    EXPECT_EQ(ini::writeString(file, "S", "K", "2"), ini::WriteStatus::Written);
    EXPECT_EQ(fs::status(host()).permissions(),
              fs::perms::owner_write | fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(fs::directory_iterator(host().parent_path())->path(), host());  // no temporary left
}

// Where the folder takes no temporary file a writable file is written in place; elsewhere the
// file is still replaced whole.
TEST_F(IniFile, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    // With the folder writable the file is replaced, so its inode changes.
    writeRaw("; gardé\r\n[S]\r\nK=1\r\nLong=" + std::string(200, 'x') + "\r\n");
    const ino_t before = inodeOf(host());
    ASSERT_EQ(ini::writeString(file, "S", "K", "2"), ini::WriteStatus::Written);
    EXPECT_NE(inodeOf(host()), before);  // replaced: a crash never leaves half a file

    const fs::perms folder = fs::status(host().parent_path()).permissions();
    // Write permission comes off the folder, so no temporary can be made there.
    fs::permissions(host().parent_path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const ino_t inPlace = inodeOf(host());
    // The file itself is still writable, so a shorter value and an added key both go into the same
    // inode.
    EXPECT_EQ(ini::writeString(file, "S", "Long", "short"), ini::WriteStatus::Written);
    EXPECT_EQ(ini::writeString(file, "S", "New", "3"), ini::WriteStatus::Written);
    EXPECT_EQ(inodeOf(host()), inPlace);
    EXPECT_EQ(readBytes(host()), "; gardé\r\n[S]\r\nK=2\r\nLong=short\r\nNew=3\r\n");
    // No new file can be made in the read-only folder, and a file without owner write there is
    // refused, its value unchanged.
    EXPECT_EQ(ini::writeString("C:\\Settings\\Other.ini", "S", "K", "1"), ini::WriteStatus::AccessDenied);
    fs::permissions(host(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(ini::writeString(file, "S", "K", "4"), ini::WriteStatus::AccessDenied);
    EXPECT_EQ(get("S", "K"), "2");
    fs::permissions(host().parent_path(), folder);
    EXPECT_EQ(std::distance(fs::directory_iterator(host().parent_path()), fs::directory_iterator()), 1);
}

// A settings folder that takes no new file, on a disk that fills up: a value that makes the
// file grow is refused and leaves every byte as it was; with room it goes in.
TEST_F(IniFile, AFileThatMustGrowOnAFullDiskIsLeftWholeUntilThereIsRoom) {
    // A 64 KiB disk is mounted on the settings folder; where that fails the test is skipped with
    // the reason.
    support::SmallDisk disk(host().parent_path(), 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
    // 4,080 bytes: one block of the disk, nearly full, its last section at the end.
    std::string original = "[Positions]\r\n";
    // Lines Frm<n>_Left=1200 until 4040 bytes are reached, then [Last] with Kept=1 (16 bytes),
    // then semicolons and CRLF to exactly 4080.
    for (int i = 0; original.size() < 4040; ++i) original += "Frm" + std::to_string(i) + "_Left=1200\r\n";
    original += "[Last]\r\nKept=1\r\n";
    original += std::string(4080 - original.size() - 2, ';') + "\r\n";
    writeRaw(original);
    ASSERT_EQ(fs::file_size(host()), 4080u);
    const fs::perms folder = fs::status(host().parent_path()).permissions();
    fs::permissions(host().parent_path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    disk.fill();

    // The new key would grow the file on the full disk: IoError, and size and bytes stay as they
    // were.
    EXPECT_EQ(ini::writeString(file, "Positions", "Frm_Main_Left", "2400"), ini::WriteStatus::IoError);
    ASSERT_EQ(fs::file_size(host()), 4080u);
    EXPECT_EQ(readBytes(host()), original);
    // Shorter needs no room.
    EXPECT_EQ(ini::writeString(file, "Positions", "Frm0_Left", "1"), ini::WriteStatus::Written);
    EXPECT_EQ(get("Last", "Kept"), "1");

    // With 8192 bytes free the grown file fits, and the earlier values and last section still read
    // back.
    disk.leaveRoom(8192);
    EXPECT_EQ(ini::writeString(file, "Positions", "Frm_Main_Left", "2400"), ini::WriteStatus::Written);
    EXPECT_EQ(get("Positions", "Frm_Main_Left"), "2400");
    EXPECT_EQ(get("Positions", "Frm0_Left"), "1");
    EXPECT_EQ(get("Last", "Kept"), "1");
    fs::permissions(host().parent_path(), folder);
}

// As Windows' profile functions do, a name without a folder is a file of the Windows folder,
// never one of the working folder.
TEST_F(IniFile, ABareNameIsAFileOfTheWindowsFolder) {
    const fs::path work = drive.root() / "work";
    fs::create_directories(work);
    fs::create_directories(drive.root() / "Windows");
    // The current folder is moved to work for the two calls and moved back before any check.
    const fs::path was = fs::current_path();
    fs::current_path(work);
    const ini::WriteStatus status = ini::writeString("Relaytone.ini", "S", "K", "1");
    const std::string read = ini::getString("RELAYTONE.INI", "s", "k", "dflt", 255);
    fs::current_path(was);
    EXPECT_EQ(status, ini::WriteStatus::Written);
    EXPECT_EQ(read, "1");
    EXPECT_EQ(readBytes(drive.root() / "Windows" / "Relaytone.ini"), "[S]\r\nK=1\r\n");
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(ini::profilePath("Relaytone.ini"), "C:\\Windows\\Relaytone.ini");
    EXPECT_EQ(ini::profilePath("C:\\Cfg\\a.ini"), "C:\\Cfg\\a.ini");
    EXPECT_EQ(ini::profilePath("Cfg/a.ini"), "Cfg/a.ini");
}

// Two processes writing different keys of one file at once: every key arrives.
TEST_F(IniFile, ConcurrentWritersLoseNothing) {
    fs::create_directories(host().parent_path());
    std::vector<pid_t> children;
    // Four forked processes write fifty keys each, W<writer>_<i>, into one section at the same
    // time.
    for (int writer = 0; writer < 4; ++writer) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            // The write comes before && ok so one failure does not skip later writes; _exit ends
            // the child without the exit handlers it inherited from the test process.
            for (int i = 0; i < 50; ++i)
                ok = ini::writeString(file, "S", "W" + std::to_string(writer) + "_" + std::to_string(i),
                                      std::to_string(i)) == ini::WriteStatus::Written &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child exits 1 if any of its writes did not report Written.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // All 200 keys must read back, so no writer's replacement lost another's key.
    for (int writer = 0; writer < 4; ++writer)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(get("S", "W" + std::to_string(writer) + "_" + std::to_string(i)), std::to_string(i));
}
