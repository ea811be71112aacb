// Folders reached only through steps nobody else can change, from the root down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/TrustedFolder.h"
#include "tests/support/TempSite.h"

namespace fs = std::filesystem;
namespace trusted = platform::trustedfolder;

namespace {

class TrustedFolder : public support::SiteTest {
protected:
    fs::path root() const { return drive.root() / "root"; }
    fs::path middle() const { return root() / "a"; }
    fs::path folder() const { return middle() / "b"; }
    void SetUp() override {
        fs::create_directories(folder());
        fs::permissions(root(), fs::perms(0755));
    }
};

// Each case spoils one step of the chain root/a/b, then open must either refuse, naming in at the
// step it stopped on and giving the reason text, or, for the first case only, hand back a
// descriptor of b.
TEST_F(TrustedFolder, EveryStepFromTheRootDownMustBeOnlyOurs) {
    // Giving a step to user 65534 needs chown, which an ordinary user cannot do, so that case runs
    // only when the test runs as root.
    const bool asRoot = ::geteuid() == 0;
    // Links planted in the chain point at this folder beside root, so the walk could reach a real
    // folder if it followed them.
    const fs::path elsewhere = drive.root() / "elsewhere";
    fs::create_directories(elsewhere);
    const struct {
        std::string what;
        std::function<void()> make;
        fs::path at;  // empty: opened
        std::string refusal;
        bool needsRoot = false;
    } cases[] = {
        {"a chain of our own", [] {}, {}, {}},
        {"the folder itself as a link",
         [&] {
             // b itself becomes a directory link to elsewhere: the refusal must name the folder
             // asked for, not a step above it.
             fs::remove(folder());
             fs::create_directory_symlink(elsewhere, folder());
         },
         folder(), "a symbolic link"},
        {"a step as a link",
         [&] {
             // The real a, with b inside, is moved to elsewhere/a and linked back, so
             // elsewhere/a/b exists and only the link itself can cause the refusal.
             fs::rename(middle(), elsewhere / "a");
             fs::create_directory_symlink(elsewhere / "a", middle());
         },
         middle(), "a symbolic link"},
        {"a file in a step's place",
         [&] {
             // a becomes a plain file holding "x", so the walk meets something that is not a
             // folder one step below root.
             fs::remove_all(middle());
             std::ofstream(middle()) << "x";
         },
         middle(), "not a folder"},
        {"a step its group may write", [&] { fs::permissions(middle(), fs::perms(0775)); }, middle(),
         "writable by group or others"},
        {"a step others may write, sticky", [&] { fs::permissions(middle(), fs::perms(01777)); }, middle(),
         "writable by group or others"},
        {"the root others may write", [&] { fs::permissions(root(), fs::perms(0757)); }, root(),
         "writable by group or others"},
        {"a step of another user", [&] { ASSERT_EQ(::chown(middle().c_str(), 65534, 65534), 0); }, middle(),
         "owned by user 65534", true},
    };
    // The cases share one tree: each is applied to a fresh chain that the end of the loop
    // rebuilds.
    for (const auto& c : cases) {
        if (c.needsRoot && !asRoot) continue;
        c.make();
        // open walks from root down to b; the refusals above show that it checks root itself as
        // well as each step below it.
        const trusted::Opened opened = trusted::open(root(), folder());
        // A descriptor is set exactly when the case expects no refusal, that is when at is empty.
        EXPECT_EQ(bool(opened.fd), c.at.empty()) << c.what;
        EXPECT_EQ(opened.at, c.at) << c.what;
        EXPECT_EQ(opened.refusal, c.refusal) << c.what;
        // Comparing inode numbers shows the descriptor is b itself, reached through the chain, and
        // not some other folder.
        if (opened.fd) {
            struct stat byFd {
            }, byPath{};
            ASSERT_EQ(::fstat(opened.fd.get(), &byFd), 0);
            ASSERT_EQ(::stat(folder().c_str(), &byPath), 0);
            EXPECT_EQ(byFd.st_ino, byPath.st_ino) << c.what;
        }
        // Cleanup also removes elsewhere/a left by the step-link case; SetUp then makes root/a/b
        // again with root back at 0755.
        fs::remove_all(root());
        fs::remove_all(elsewhere / "a");
        SetUp();
    }
}

// Without Create, open stops at the first step that does not exist, folder/c, reports it as
// missing and makes nothing on disk.
TEST_F(TrustedFolder, AMissingStepIsMissingOrMadePrivate) {
    const fs::path deeper = folder() / "c" / "d";
    const trusted::Opened missing = trusted::open(root(), deeper);
    EXPECT_TRUE(missing.missing());
    EXPECT_EQ(missing.at, folder() / "c");
    EXPECT_FALSE(fs::exists(folder() / "c"));

    // With Create the same call makes both missing steps and opens d.
    const trusted::Opened made = trusted::open(root(), deeper, trusted::Missing::Create);
    ASSERT_TRUE(made.fd) << made.refusal;
    // Each step open makes is owner_all, 0700, so no group or other user can write into it.
    for (const fs::path& step : {folder() / "c", deeper})
        EXPECT_EQ(fs::status(step).permissions(), fs::perms::owner_all) << step;
}

// The drive root is root's parent, root/../x climbs out by "..", and /etc is elsewhere; each gets
// no descriptor and a non-empty refusal.
TEST_F(TrustedFolder, AFolderOutsideTheRootIsRefused) {
    for (const fs::path& outside : {drive.root(), root() / ".." / "x", fs::path("/etc")}) {
        const trusted::Opened opened = trusted::open(root(), outside);
        EXPECT_FALSE(opened.fd) << outside;
        EXPECT_FALSE(opened.refusal.empty()) << outside;
    }
}

}  // namespace
