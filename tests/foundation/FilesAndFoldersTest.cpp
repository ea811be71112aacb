// Files and folders: existence, size, copy, delete, sizes as text, attributes, folder caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/FileVersions.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/LogBuffers.h"
#include "foundation/Registry.h"
#include "foundation/RunState.h"
#include "foundation/SystemQueries.h"
#include "platform/Dialogs.h"
#include "tests/foundation/NeighbourFakes.h"
#include "tests/support/DesktopLocale.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace fs = std::filesystem;
using namespace Lib_Systeme;

namespace {

class FilesAndFolders : public support::SiteTest {
protected:
    fakes::Windows windows;

    // Pins the platform clock to a fixed manual time so every test starts from the same stamp, and
    // removes AL3_DRIVES from the environment so no test runs with it set.
    void SetUp() override {
        platform::clock::setManual(platform::timeOf({.year = 2024, .month = 3, .day = 1}), 5000);
        ::unsetenv("AL3_DRIVES");
    }

    // Creates a file from a Windows-style path: the first three characters (letter, colon,
    // backslash) are dropped, backslashes become slashes, and the rest goes under the drive root.
    // For example, "C:\Data\Log.txt" becomes root/Data/Log.txt. The drive letter is ignored, so
    // only C: paths are written this way.
    void write(const std::string& windowsPath, const std::string& content) {
        // Assumes an "X:\" prefix; a name shorter than three characters makes substr throw
        // std::out_of_range.
        std::string relative = windowsPath.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path host = drive.root() / relative;
        // Makes the parent folders first, so deep paths such as "Dst\Old\a.ini" can be written.
        fs::create_directories(host.parent_path());
        // Binary mode keeps the content byte for byte; "" gives a zero-length file for the
        // not-empty checks.
        std::ofstream(host, std::ios::binary) << content;
    }
    // Maps a slash-separated relative path under the drive root, so tests can inspect on the host
    // what the code did to a "C:\" path.
    fs::path host(const std::string& relative) const { return drive.root() / relative; }

    // Texts of the early buffer after their stamped prefix.
    static std::vector<std::string> logged() {
        std::vector<std::string> texts;
        // Each buffered line is assumed to carry the 25-character stamp; a shorter line would make
        // substr throw.
        for (const std::string& line : logbuffers::earlyBuffer()) texts.push_back(line.substr(25));
        return texts;
    }
};

// Keeps a folder read-only while it lives: a bind mount for root, whom permissions do not stop.
class ReadOnlyFolder {
public:
    // Without root, clearing the owner write bit is enough and always counts as held. As root, the
    // folder is bind-mounted onto itself and that bind is remounted read-only. If the remount
    // fails, the bind is detached again; held_ then stays false, as it does when the first mount
    // fails.
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)), mounted_(::geteuid() == 0) {
        if (!mounted_) {
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
            held_ = true;
        } else if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            held_ =
                ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            // MNT_DETACH unmounts lazily, so a busy mount point does not make the undo fail.
            if (!held_) ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    // Undoes only what the constructor achieved: a held mount is detached, and a held permission
    // change gets its write bit back.
    ~ReadOnlyFolder() {
        if (!held_) return;
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        else
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
    }
    // Copying is deleted so that two objects cannot both undo the same mount or permission change.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // Tests skip rather than fail when the folder could not be made read-only.
    bool held() const { return held_; }

private:
    fs::path folder_;
    // Records which branch the effective uid chose, not whether the mount worked; held_ says that.
    bool mounted_;
    bool held_ = false;
};

}  // namespace

// Builds the cases around a blank before the dot. "Log .txt" does not exist on disk but is found
// as Log.txt, while "Only .txt" exists only with its blank and is found on the retry. Surrounding
// blanks and letter case do not matter. An empty file counts only when mustNotBeEmpty is false. A
// folder passes even the not-empty check because its size reads -1. Wildcards and an unmapped
// drive such as Q: find nothing.
TEST_F(FilesAndFolders, ExistenceTriesTheNameWithoutABlankBeforeTheDotFirst) {
    write("C:\\Data\\Log.txt", "x");
    write("C:\\Data\\Only .txt", "x");
    write("C:\\Data\\Empty.txt", "");
    fs::create_directories(host("Data/Folder.txt"));
    struct Case {
        const char* name;
        bool mustNotBeEmpty;
        bool found;
    };
    const Case cases[] = {
        {"   ", false, false},
        {"  C:\\Data\\Log .txt  ", false, true},  // found as Log.txt
        {"C:\\Data\\Only .txt", false, true},     // found on the second try
        {"c:\\data\\LOG.TXT", false, true},
        {"C:\\Data\\Empty.txt", false, true},
        {"C:\\Data\\Empty.txt", true, false},
        {"C:\\Data\\Folder.txt", true, true},  // cannot be opened: size -1 is not empty
        {"C:\\Data\\*.txt", false, false},     // names are literal
        {"C:\\Data\\Log?.txt", false, false},
        {"Q:\\Data\\Log.txt", false, false},
    };
    // "Test:Exist" is the caller name that File_Exist passes into any log chain.
    for (const Case& c : cases)
        EXPECT_EQ(File_Exist(c.name, "Test:Exist", c.mustNotBeEmpty), c.found) << c.name;
}

// Checks that sizes above 32 bits come through intact: 5 << 30 is 5,368,709,120 bytes, which no
// 32-bit result can hold.
TEST_F(FilesAndFolders, SizeIsSixtyFourBitAndMinusOneWhenTheFileCannotBeOpened) {
    write("C:\\Big.bin", "");
    // A sparse file reaches that size without writing any data.
    fs::resize_file(host("Big.bin"), 5ull << 30);  // sparse
    EXPECT_EQ(TailleDuFichier("C:\\Big.bin"), int64_t(5ull << 30));
    EXPECT_EQ(TailleDuFichier("C:\\Missing.bin"), -1);
    fs::create_directories(host("Dir"));
    // A folder gives -1, the same as a missing file.
    EXPECT_EQ(TailleDuFichier("C:\\Dir"), -1);
}

// Puts three non-files under names that look like data: a FIFO, a bound UNIX socket and a symlink
// to /dev/null. The test then shows that all three checks reject each one, with a "Not a file"
// warning naming its kind.
TEST_F(FilesAndFolders, APipeSocketOrDeviceUnderTheNameIsNoFileAndIsNeverOpened) {
    fs::create_directories(host("Data"));
    ASSERT_EQ(::mkfifo(host("Data/FRAD000.bt6").c_str(), 0600), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = host("Data/Socket.log").string();
    // sun_path must hold the path plus its terminating zero, hence the strict comparison; the
    // zero-initialised address supplies that terminator after copy().
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding creates the socket entry in the folder; it exists on disk only while the descriptor
    // is open.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The link resolves to a character device, so the kind reported is "device".
    fs::create_symlink("/dev/null", host("Data/Device.log"));

    struct Case {
        const char* name;
        const char* kind;
    };
    const Case cases[] = {{"C:\\Data\\FRAD000.bt6", "pipe"},
                          {"C:\\Data\\Socket.log", "socket"},
                          {"C:\\Data\\Device.log", "device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the buffer lets logged() show only this case's three lines.
        logbuffers::earlyBuffer().clear();
        // On a thread of its own: a check that waits on the pipe is let go by a writer.
        auto checks = std::async(std::launch::async, [&] {
            return std::tuple{File_Exist(c.name, "Test:Special", true),
                              File_Exist(c.name, "Test:Special", false), TailleDuFichier(c.name)};
        });
        // A check that opened the FIFO for reading would block with no writer. After five seconds
        // the test fails, then keeps opening the FIFO for writing without blocking every 100 ms
        // until the future finishes. This stops a hang from stalling the whole run.
        if (checks.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "a check waited on the name";
            while (checks.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                ::close(::open(host("Data/FRAD000.bt6").c_str(), O_WRONLY | O_NONBLOCK));
        }
        // The tuple order is: the not-empty check, the plain existence check, then the size.
        const auto [nonEmpty, exists, size] = checks.get();
        EXPECT_FALSE(nonEmpty);
        EXPECT_FALSE(exists);
        EXPECT_EQ(size, -1);
        // Both File_Exist calls log the identical warning, and the size query adds one line of its
        // own, so three lines are expected in that order.
        const std::string warning = "Warning: File_Exist: Not a file (" + std::string(c.kind) +
                                    "): " + c.name + " |Sub: Test:Special>Lib_Systeme:File_Exist";
        EXPECT_EQ(logged(), (std::vector<std::string>{warning, warning,
                                                      "Warning: TailleDuFichier: Not a file (" +
                                                          std::string(c.kind) + "), not opened: " + c.name}));
    }
    ::close(listening);
}

// A name found on disk is written visible: it never forges a line of its own in the log.
TEST_F(FilesAndFolders, ANameFoundOnDiskReachesTheLogVisible) {
    fs::create_directories(host("Data"));
    // The forged text is shaped like a complete stamped log line, so that leaking it raw would
    // produce a line that looks real.
    const std::string forged = "12:00:00:000 : : : :    :Err: forged";
    const std::string name = "Fake\r\n" + forged + "\x1B[2J.log";
    // A FIFO is used because File_Exist logs its name in a warning instead of quietly reading it.
    ASSERT_EQ(::mkfifo((host("Data") / name).c_str(), 0600), 0);
    EXPECT_FALSE(File_Exist("C:\\Data\\" + name, "Test:Special", true));
    // CR LF is shown as <CRLF> and the escape byte as \x1B, so the whole name stays inside the
    // single warning line.
    EXPECT_EQ(logged(),
              (std::vector<std::string>{"Warning: File_Exist: Not a file (pipe): C:\\Data\\Fake<CRLF>" +
                                        forged + "\\x1B[2J.log |Sub: Test:Special>Lib_Systeme:File_Exist"}));
}

// The limit is strictly above one second: a delay of exactly 1000 ms logs nothing, while 1500 ms
// logs the duration and the file name.
TEST_F(FilesAndFolders, OnlyASizeQuerySlowerThanOneSecondIsLogged) {
    write("C:\\Sons\\Jingle.wav", "RIFF");
    // The delay applies to the next size query only, so it is set again before the second call.
    seams::slowNextSizeQuery(std::chrono::milliseconds(1000));
    // "RIFF" is four bytes; the slow query still returns the true size.
    EXPECT_EQ(TailleDuFichier("C:\\Sons\\Jingle.wav"), 4);
    EXPECT_TRUE(logged().empty());
    seams::slowNextSizeQuery(std::chrono::milliseconds(1500));
    EXPECT_EQ(TailleDuFichier("C:\\Sons\\Jingle.wav"), 4);
    EXPECT_EQ(logged(),
              (std::vector<std::string>{"Function Lib_Systeme:TailleDuFichier Duration: 1500 ms (File: "
                                        "C:\\Sons\\Jingle.wav)"}));
}

// The first copy needs two missing folders made. The second copy writes a short source over a
// longer target, and the target reads exactly "new content", so no tail of the old text remains.
TEST_F(FilesAndFolders, CopyMakesTheTargetFolderAndReplacesTheTargetWhole) {
    write("C:\\Src\\a.ini", "new content");
    write("C:\\Dst\\Old\\a.ini", "older and longer content");
    EXPECT_TRUE(File_Copy("C:\\Src\\a.ini", "C:\\Dst\\New\\Deeper\\a.ini"));
    EXPECT_TRUE(File_Copy("C:\\Src\\a.ini", "C:\\Dst\\Old\\a.ini"));
    for (const char* target : {"Dst/New/Deeper/a.ini", "Dst/Old/a.ini"}) {
        std::ifstream in(host(target));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new content") << target;
    }
    size_t entries = 0;
    // Exactly one entry in Dst/Old shows that the copy leaves no temporary file beside the target.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(host("Dst/Old"))) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
    EXPECT_TRUE(logged().empty());
}

TEST_F(FilesAndFolders, FailedCopiesSayWhyAndWhereSpaceIsShort) {
    support::DesktopLocale desktop("C.UTF-8");  // the free-space figure is in the user's locale
    write("C:\\Src\\a.ini", "x");
    write("C:\\Src\\empty.ini", "");
    EXPECT_FALSE(File_Copy(" ", "C:\\x"));
    EXPECT_FALSE(File_Copy("C:\\Src\\none.ini", "C:\\x"));
    EXPECT_FALSE(File_Copy("C:\\Src\\empty.ini", "C:\\x"));
    EXPECT_FALSE(File_Copy("C:\\Src\\track.GPX", "C:\\x"));  // silent
    EXPECT_FALSE(File_Copy("C:\\Src\\a.ini", "D:\\x\\y"));
    EXPECT_FALSE(File_Copy("C:\\Src\\a.ini", "\\\\server\\share\\x"));
    EXPECT_FALSE(File_Copy("C:\\Src\\a.ini", "c:\\src\\A.INI"));
    auto lines = logged();
    // Seven expected lines plus the trailing free-space line for c:\.
    ASSERT_EQ(lines.size(), 8u);
    // Real free space varies, so only the prefix is checked before the line is dropped.
    EXPECT_TRUE(lines.back().starts_with("Free space for c:\\: ")) << lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Warning: File_Copy: File name null",
                         "Warning: File_Copy: File not found: C:\\Src\\none.ini",
                         "Warning: File_Copy: File not found: C:\\Src\\empty.ini",
                         "File_Copy: Err: 53 |Folder not found. Source: C:\\Src\\a.ini  Target: D:\\x\\y",
                         "Free space for D:\\: 0.00 Octets",
                         "File_Copy: Err: 53 |Folder not found. Source: C:\\Src\\a.ini  Target: "
                         "\\\\server\\share\\x",
                         "File_Copy: Err: 113 |Fichiers source et cible identiques. Source: C:\\Src\\a.ini  "
                         "Target: c:\\src\\A.INI"}));
    // Only the two Err 53 failures count as incidents; the Err 113 failure does not.
    EXPECT_EQ(windows.main.incidents[0].size(), 2u);  // folder not found is an incident
}

// Another account that may write the target's folder put a link in the target's place: the copy
// writes nothing through it, to a file or into a folder, and says so in one incident line.
TEST_F(FilesAndFolders, ACopyOntoALinkPlantedInTheTargetsPlaceIsRefused) {
    write("C:\\Src\\AL3_Relaytone.exe", "the program");
    write("C:\\Root\\script.sh", "#!/bin/sh\n");
    fs::create_directories(host("Redist"));
    // The file link points at a script outside the target folder, and the folder link points at
    // that outside folder.
    fs::create_symlink(host("Root/script.sh"), host("Redist/AL3_Relaytone 1.0.exe"));
    fs::create_symlink(host("Root"), host("Redist/Folder"));
    for (const char* target : {"C:\\Redist\\AL3_Relaytone 1.0.exe", "C:\\Redist\\Folder"})
        EXPECT_FALSE(File_Copy("C:\\Src\\AL3_Relaytone.exe", target)) << target;
    // The script keeps its bytes, nothing lands inside Root, and the planted link is left in
    // place.
    EXPECT_EQ(support::readBytes(host("Root/script.sh")), "#!/bin/sh\n");
    EXPECT_FALSE(fs::exists(host("Root/AL3_Relaytone.exe")));
    EXPECT_TRUE(fs::is_symlink(host("Redist/AL3_Relaytone 1.0.exe")));
    const auto lines = logged();
    // Each refusal is followed by one more line, at indexes 1 and 3, whose text is not checked
    // here.
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& [at, target] :
         {std::pair<size_t, std::string>{0, "C:\\Redist\\AL3_Relaytone 1.0.exe"}, {2, "C:\\Redist\\Folder"}})
        EXPECT_EQ(lines[at],
                  "File_Copy: Err: 1921 |Symbolic link in the target's place: refused. Source: "
                  "C:\\Src\\AL3_Relaytone.exe  Target: " +
                      target);
    // Each refused copy counts as one incident.
    EXPECT_EQ(windows.main.incidents[0].size(), 2u);
}

TEST_F(FilesAndFolders, HostErrorsBecomeTheShellCodesTheLogAndRestartExpect) {
    // The mapping is many-to-one: EACCES and EPERM both give 5, ENOSPC and EDQUOT both give 112,
    // and 0 stays 0.
    const std::pair<int, int32_t> cases[] = {
        {0, 0},        {ENOENT, 2},   {EACCES, 5}, {EPERM, 5},    {ENOMEM, 14}, {EBUSY, 32},   {ENOTDIR, 53},
        {ENOSPC, 112}, {EDQUOT, 112}, {EROFS, 19}, {EISDIR, 267}, {EIO, 31},    {ELOOP, 1921},
    };
    for (const auto& [error, code] : cases) EXPECT_EQ(ShellResultOfErrno(error), code) << error;
}

TEST_F(FilesAndFolders, DeleteTakesRegularFilesOnly) {
    write("C:\\Data\\old.log", "x");
    write("C:\\Data\\Tree\\keep.txt", "x");
    write("C:\\Data\\star\\a.txt", "x");
    EXPECT_TRUE(File_Delete("C:\\Data\\old.log", "Test:Clean"));
    EXPECT_FALSE(fs::exists(host("Data/old.log")));
    // Deleting the same file again fails with a "File not found" warning.
    EXPECT_FALSE(File_Delete("C:\\Data\\old.log", "Test:Clean"));
    EXPECT_FALSE(File_Delete("C:\\Data\\Tree", "Test:Clean"));
    // The "*" is literal: a.txt beside it survives, and the name is reported as not found.
    EXPECT_FALSE(File_Delete("C:\\Data\\star\\*", "Test:Clean"));
    EXPECT_FALSE(File_Delete("", "Test:Clean"));
    EXPECT_TRUE(fs::exists(host("Data/Tree/keep.txt")));
    EXPECT_TRUE(fs::exists(host("Data/star/a.txt")));
    const std::string chain = " |Sub: Test:Clean>Lib_Systeme:File_Delete";
    // The folder is reported with code 267, the same code ShellResultOfErrno gives for EISDIR.
    EXPECT_EQ(logged(),
              (std::vector<std::string>{"File_Delete: Warning: 2 |File not found: C:\\Data\\old.log" + chain,
                                        "File_Delete: Err: 267 |C:\\Data\\Tree" + chain,
                                        "File_Delete: Warning: 2 |File not found: C:\\Data\\star\\*" + chain,
                                        "Warning: File_Delete: File name null" + chain}));
    // Only the folder error counts as an incident; the warning lines do not.
    EXPECT_EQ(windows.main.incidents[0].size(), 1u);
}

TEST_F(FilesAndFolders, LeftoversThatCannotBeRemovedAreSaidEvenWhenNoneWas) {
    // A child that exits at once, and is then reaped, gives a pid that no running process holds;
    // that pid goes into the leftover file's name.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // The leftovers are given a write time two hours back.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    const std::string name = ".AL3_System.ini." + std::to_string(ended) + ".1.tmp";
    for (const std::string folder : {"Config", "Settings"}) {
        write("C:\\" + folder + "\\" + name, "half a file");
        fs::last_write_time(host(folder + "/" + name), longAgo);
    }
    const fs::path locked = host("Config");
    // Config is made read-only so its leftover cannot be removed, while Settings stays writable.
    const ReadOnlyFolder keeps(locked);
    if (!keeps.held()) GTEST_SKIP() << "cannot make the folder read-only: " << std::strerror(errno);

    const std::string notRemoved = " |Not removed: 1 (C:\\Config\\" + name + ")";
    // The first call scans only Config: it removes 0 and still reports the one file left. The
    // second call removes the Settings copy, counts it per folder, and reports the Config file
    // again.
    RemoveLeftoverTemporaries({"C:\\Config\\"}, "Test:Start");
    RemoveLeftoverTemporaries({"C:\\Config\\", "C:\\Settings\\"}, "Test:Start");
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "Warning: Temporary files of an interrupted run removed: 0" + notRemoved +
                                " |Sub: Test:Start",
                            "Warning: Temporary files of an interrupted run removed: 1 (C:\\Settings\\: 1)" +
                                notRemoved + " |Sub: Test:Start"}));
    EXPECT_TRUE(fs::exists(locked / name));
    EXPECT_FALSE(fs::exists(host("Settings") / name));
}

// Out of memory during a copy or a delete asks the main window for a restart, after its line.
TEST_F(FilesAndFolders, OutOfMemoryAsksForARestart) {
    write("C:\\Src\\a.ini", "x");
    // The injected ENOMEM hits only the next file operation, so it is set again before the delete.
    seams::failNextFileOperation(ENOMEM);
    EXPECT_FALSE(File_Copy("C:\\Src\\a.ini", "C:\\Dst\\a.ini"));
    seams::failNextFileOperation(ENOMEM);
    EXPECT_FALSE(File_Delete("C:\\Src\\a.ini", "Test:Clean"));
    EXPECT_TRUE(fs::exists(host("Src/a.ini")));
    EXPECT_FALSE(fs::exists(host("Dst")));
    auto lines = logged();
    ASSERT_EQ(lines.size(), 3u);
    // The middle line is the free space logged after the failed copy; its figure varies, so it is
    // checked by prefix and then removed.
    EXPECT_TRUE(lines[1].starts_with("Free space for C:\\: ")) << lines[1];
    lines.erase(lines.begin() + 1);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"File_Copy: Err: 14 |Out of memory. Source: C:\\Src\\a.ini  Target: "
                                        "C:\\Dst\\a.ini",
                                        "File_Delete: Err: 14 |Out of memory. File: C:\\Src\\a.ini |Sub: "
                                        "Test:Clean>Lib_Systeme:File_Delete"}));
    EXPECT_EQ(windows.main.incidents[0].size(), 2u);
    // Restart requests arrive in call order, each naming the function that ran out of memory.
    EXPECT_EQ(windows.main.restarts,
              (std::vector<std::string>{"Lib_Systeme:File_Copy", "Lib_Systeme:File_Delete"}));
    EXPECT_TRUE(File_Delete("C:\\Src\\a.ini", "Test:Clean"));  // the failure was for one call
}

TEST(LibSize, CountsIn1024BasedFrenchUnits) {
    support::DesktopLocale desktop("C.UTF-8");
    const std::pair<double, const char*> cases[] = {
        {0, "0.00 Octets"},
        {1023, "1,023.00 Octets"},
        {1536, "1.50 Ko"},
        {1.5 * 1024 * 1024 * 1024, "1.50 Go"},
        {1.25 * std::pow(1024.0, 5), "1.25 Po"},
        {1000.0 * 1024 * 1024, "1,000.00 Mo"},
        {std::pow(1024.0, 8), "1.00 Yo"},
        {std::pow(1024.0, 9), ""},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(LibSize(bytes), text) << bytes;
}

// The user's separators, ASCII digits, and only characters the Windows-1252 log can hold:
// fr_FR groups with a narrow no-break space, which the log gets as the no-break space.
TEST(LibSize, FiguresFollowTheUsersLocale) {
    // The no-break space in its UTF-8 form, as the fr_FR figures are expected to hold it.
    const std::string nbsp = "\u00A0";
    const struct {
        const char* locale;
        std::string grouped, negative, nearlyZero, bytes, go;
    } cases[] = {
        {"C.UTF-8", "1,234,567.89", "-0.50", "0.00", "1,023.00 Octets", "23.54 Go"},
        {"fr_FR.UTF-8", "1" + nbsp + "234" + nbsp + "567,89", "-0,50", "0,00", "1" + nbsp + "023,00 Octets",
         "23,54 Go"},
        {"de_DE.UTF-8", "1.234.567,89", "-0,50", "0,00", "1.023,00 Octets", "23,54 Go"},
    };
    for (const auto& c : cases) {
        // The locale object is scoped to each iteration, so every case starts from its own locale.
        support::DesktopLocale desktop(c.locale);
        EXPECT_EQ(FormatGrouped2(1234567.891), c.grouped) << c.locale;
        EXPECT_EQ(FormatGrouped2(-0.5), c.negative) << c.locale;
        EXPECT_EQ(FormatGrouped2(-0.001), c.nearlyZero) << c.locale;
        EXPECT_EQ(LibSize(1023), c.bytes) << c.locale;
        EXPECT_EQ(LibSize(23.54 * 1024 * 1024 * 1024), c.go) << c.locale;
    }
    support::DesktopLocale desktop("C.UTF-8");
    // Setting a QLocale default with its own digits leaves the result in the desktop locale's
    // ASCII form, so the figure does not come from the QLocale default.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));  // digits and separators of its own
    EXPECT_EQ(FormatGrouped2(1234.5), "1,234.50");
}

TEST_F(FilesAndFolders, FreeSpaceOfAMappedDriveOnly) {
    // The mapped C: drive reports a positive figure; the unmapped Q: and a blank name both give 0.
    EXPECT_GT(GetDiskFreeBytes("C:\\"), 0.0);
    EXPECT_EQ(GetDiskFreeBytes("Q:\\"), 0.0);
    EXPECT_EQ(GetDiskFreeBytes("  "), 0.0);
}

TEST_F(FilesAndFolders, RemovingTheReadOnlyFlagKeepsTheOtherBits) {
    write("C:\\Settings.ini", "x");
    write("C:\\Empty.ini", "");
    // Settings.ini loses all three write bits, while Empty.ini loses only the owner's.
    fs::permissions(host("Settings.ini"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(host("Empty.ini"), fs::perms::owner_write, fs::perm_options::remove);
    // 33 drops to 32 once flag 1 is removed, so 1 is the read-only bit, derived from the missing
    // write permission.
    EXPECT_EQ(FileAttributes("C:\\Settings.ini"), 33);
    File_RemoveFlag("C:\\Settings.ini", 1);
    EXPECT_EQ(FileAttributes("C:\\Settings.ini"), 32);
    // Removing flag 2, which is not set, leaves the value at 32.
    File_RemoveFlag("C:\\Settings.ini", 2);
    EXPECT_EQ(FileAttributes("C:\\Settings.ini"), 32);
    // An empty file is treated as not found: the call only logs a warning, and the file stays at
    // 33.
    File_RemoveFlag("C:\\Empty.ini", 1);
    EXPECT_EQ(FileAttributes("C:\\Empty.ini"), 33);
    EXPECT_EQ(logged(),
              (std::vector<std::string>{"Warning: File_RemoveFlag: File not found: C:\\Empty.ini"}));
}

// FolderFound creates a missing folder and returns true. Its cache matches whole paths without
// regard to case or trailing backslashes, and it checks the disk again, so a folder removed while
// the program runs is made anew.
TEST_F(FilesAndFolders, FolderCachesAnswerForWholePathsAndLookAgainOnDisk) {
    EXPECT_TRUE(FolderFound("C:\\AL_Data\\Base1\\"));
    EXPECT_TRUE(fs::is_directory(host("AL_Data/Base1")));
    // A shorter name is no hit for a longer cached one: it is made on disk.
    EXPECT_TRUE(FolderFound("C:\\AL_Data\\Base"));
    EXPECT_TRUE(fs::is_directory(host("AL_Data/Base")));
    EXPECT_TRUE(FolderFound("c:\\al_data\\base1"));
    // Deleted while the program runs: made again.
    fs::remove_all(host("AL_Data"));
    // A doubled trailing backslash still names the same folder.
    EXPECT_TRUE(FolderFound("C:\\AL_Data\\Base1\\\\"));
    EXPECT_TRUE(fs::is_directory(host("AL_Data/Base1")));
    fs::remove_all(host("AL_Data"));
    VerificationEtCreationRepertoire("C:\\AL_Data\\Base1", true);
    EXPECT_TRUE(fs::is_directory(host("AL_Data/Base1")));
    // Successful creations write no log line.
    EXPECT_TRUE(logged().empty());
}

// On the unmapped Q: drive, the folder reported is the first level, "Q:\Audio\", never the drive
// root. It is reported once across three calls. The UNC share gives one line, and the call with
// false for the admin$ share adds none.
TEST_F(FilesAndFolders, FolderThatCannotBeMadeIsReportedOnceAndNoDriveRootIsMade) {
    EXPECT_FALSE(FolderFound("Q:\\Audio\\Jingles\\"));
    VerificationEtCreationRepertoire("Q:\\Audio\\Jingles\\", true);
    EXPECT_FALSE(FolderFound("Q:\\Audio\\Jingles\\"));
    VerificationEtCreationRepertoire("\\\\srv\\share\\a\\b\\", true);
    VerificationEtCreationRepertoire("\\\\srv\\admin$\\a\\", false);
    EXPECT_EQ(logged(), (std::vector<std::string>{"Folder 'Q:\\Audio\\' not found",
                                                  "Folder '\\\\srv\\share\\' not found"}));
}

TEST_F(FilesAndFolders, FolderPickerStartsInTheFoldersOfThePathAndMakesTheChoice) {
    PbSDossierApplication = "C:\\App\\";
    // The queued answers are consumed in order, one for each FolderSelect call.
    platform::dialogs::queueAnswers({"cancel", "C:\\Chosen\\New", "cancel"});
    // The picker starts in the folder holding the named file; a cancel returns "*".
    EXPECT_EQ(FolderSelect("D:\\AL_Data\\FRAD000.bt6"), "*");
    // The chosen folder comes back with a trailing backslash and is created on disk.
    EXPECT_EQ(FolderSelect("C:\\Start\\", "Dossier des données"), "C:\\Chosen\\New\\");
    EXPECT_TRUE(fs::is_directory(host("Chosen/New")));
    // An empty path starts in PbSDossierApplication, shown without its trailing backslash.
    EXPECT_EQ(FolderSelect(""), "*");
    const auto asked = platform::dialogs::asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, "D:\\AL_Data");
    // Without a title argument, this default title is used.
    EXPECT_EQ(asked[0].title, "Sélectionnez un dossier: ");
    EXPECT_EQ(asked[1].text, "C:\\Start");
    EXPECT_EQ(asked[1].title, "Dossier des données");
    EXPECT_EQ(asked[2].text, "C:\\App");
}

TEST_F(FilesAndFolders, UncPathOfALocalDiskShareBecomesItsLocalFolder) {
    PbTInfoVersionOS.platformId = 2;
    // Shares are listed as name, a number and a local path; "Print" has a nonzero number and no
    // path.
    platform::system::setShares({{"Print", 1, ""}, {"Audio", 0, "C:\\Audio\\"}, {"Root", 0, "C:\\"}});
    fs::create_directories(host("Audio/Jingles"));
    // The host name and the share name match without regard to case, and the rest of the path is
    // appended to the share's local folder. A path on another host is returned unchanged.
    EXPECT_EQ(ChangeUNCFolder2LocalFolder("\\\\PC1\\Audio\\Jingles\\", "PC1"), "C:\\Audio\\Jingles\\");
    EXPECT_EQ(ChangeUNCFolder2LocalFolder("\\\\pc1\\root\\Pub\\", "PC1"), "C:\\Pub\\");
    EXPECT_EQ(ChangeUNCFolder2LocalFolder("\\\\PC2\\Audio\\Jingles\\", "PC1"), "\\\\PC2\\Audio\\Jingles\\");
    const auto lines = logged();
    // Each conversion writes one numbered line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "01: UNC: Path change from: \\\\PC1\\Audio\\Jingles\\ to: C:\\Audio\\Jingles\\"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "02: UNC: Local Path found: C:\\Pub\\"), 1);

    platform::system::setShares({});
    logbuffers::earlyBuffer().clear();
    // With no shares known, the UNC path is returned unchanged and nothing is logged.
    EXPECT_EQ(ChangeUNCFolder2LocalFolder("\\\\PC1\\Audio\\", "PC1"), "\\\\PC1\\Audio\\");
    EXPECT_TRUE(logged().empty());
}

TEST_F(FilesAndFolders, ConverterIsFoundInItsNewerOrOlderForm) {
    bool newer = true;
    std::string path;
    // When neither form is found, the result is false, newer reads true, and path still holds the
    // older form's location.
    EXPECT_FALSE(Lib_Convert::ConvertSonDetermineVersion(newer, path));
    EXPECT_TRUE(newer);
    EXPECT_EQ(path, "C:\\Program Files\\Illustrate\\dBpowerAMP\\MusicConverter.exe");

    // An empty file is enough for the older form to count as found; newer then turns false.
    write("C:\\Program Files\\Illustrate\\dBpowerAMP\\MusicConverter.exe", "");  // empty counts
    EXPECT_TRUE(Lib_Convert::ConvertSonDetermineVersion(newer, path));
    EXPECT_FALSE(newer);
    EXPECT_EQ(path, "C:\\Program Files\\Illustrate\\dBpowerAMP\\MusicConverter.exe");

    write("C:\\Tools\\Converter\\CoreConverter.exe", "x");
    // The registry's Path value for the newer form's program names its folder, and the file name
    // is appended to it.
    Lib_Systeme::Reg_SetValue(Lib_Systeme::HKEY_LOCAL_MACHINE,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CoreConverter.exe",
                              "Path", "C:\\Tools\\Converter");
    EXPECT_TRUE(Lib_Convert::ConvertSonDetermineVersion(newer, path));
    EXPECT_TRUE(newer);
    EXPECT_EQ(path, "C:\\Tools\\Converter\\CoreConverter.exe");
}
