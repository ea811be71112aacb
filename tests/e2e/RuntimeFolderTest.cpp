// Copies of one site started outside a desktop session, where another account could have made
// the runtime folder's name in the temporary folder first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/NoSessionEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The programs inherit no XDG_RUNTIME_DIR, and a temporary folder where another account has
// made the runtime folder's name first, for everyone to write.
class TakenFirst : public support::NoSessionEnvironment {
public:
    explicit TakenFirst(const fs::path& root) : NoSessionEnvironment(root) {
        fs::create_directory(stableName);
        fs::permissions(stableName, fs::perms::all);
        ::chown(stableName.c_str(), 65534, 65534);
    }
};

// Home paths of operators' machines are often long: the home's private folder serves whatever
// its depth (the windows' sockets are then reached through their folder).
class HomeOfLength : public ::testing::TestWithParam<size_t> {};

TEST_P(HomeOfLength, ASecondCopyEndsTheFirstThoughAnotherAccountMadeTheTemporaryFolderFirst) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's folder needs root";
    e2e::E2eSite site;
    const TakenFirst environment(site.root());
    const fs::path home =
        environment.home / std::string(GetParam() - environment.home.string().size() - 1, 'h');
    fs::create_directory(home, environment.home);
    ::setenv("HOME", home.c_str(), 1);
    auto older = std::make_unique<e2e::E2eProgram>(site);
    ASSERT_TRUE(older->waitForStartUp()) << older->log();
    e2e::E2eProgram fresh(site);
    EXPECT_EQ(older->waitForExit(30s), 0) << older->log();
    ASSERT_TRUE(fresh.waitForLog("Err: PrevInstance found in Windows memory.")) << fresh.log();
    ASSERT_TRUE(fresh.waitForLogTimes("Traitement des données non encore traitées: End", 2)) << fresh.log();
    EXPECT_TRUE(fresh.running());
    EXPECT_TRUE(fs::is_empty(environment.stableName)) << "never used";
    EXPECT_FALSE(fs::is_empty(home / ".local" / "state" / "al3-runtime"));
    EXPECT_EQ(fresh.log().find("Runtime folder"), std::string::npos) << fresh.log();
    EXPECT_EQ(fresh.terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, HomeOfLength, ::testing::Values(size_t(40), size_t(60)),
                         [](const auto& info) { return std::to_string(info.param) + "Characters"; });

// Without a usable home, a name another account took first in the temporary folder is passed
// over: the copies meet in the next one.
TEST(RuntimeFolder, WithoutAUsableHomeTheCopiesMeetPastTheNameAnotherAccountTook) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's folder needs root";
    e2e::E2eSite site;
    const TakenFirst environment(site.root());
    fs::permissions(environment.home, fs::perms(0777));
    auto older = std::make_unique<e2e::E2eProgram>(site);
    ASSERT_TRUE(older->waitForStartUp()) << older->log();
    e2e::E2eProgram fresh(site);
    EXPECT_EQ(older->waitForExit(30s), 0) << older->log();
    ASSERT_TRUE(fresh.waitForLog("Err: PrevInstance found in Windows memory.")) << fresh.log();
    EXPECT_TRUE(fresh.running());
    EXPECT_TRUE(fs::is_empty(environment.stableName));
    EXPECT_FALSE(fs::is_empty(environment.stableName.string() + "-1"));
    EXPECT_EQ(fresh.terminate(), 0);
}

// With no folder of its own anywhere, every name it may try taken, a copy could neither find an
// older one nor be found: it says so and does not run.
TEST(RuntimeFolder, WithoutAFolderOfItsOwnACopySaysSoAndDoesNotRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's folder needs root";
    e2e::E2eSite site;
    const TakenFirst environment(site.root());
    fs::permissions(environment.home, fs::perms(0777));
    for (int n = 1; n < 16; ++n) {
        const fs::path taken = environment.stableName.string() + "-" + std::to_string(n);
        fs::create_directory(taken);
        ::chown(taken.c_str(), 65534, 65534);
    }
    e2e::E2eProgram program(site);
    const std::string refusal = "Err: Runtime folder refused: " + environment.home.string() +
                                " is writable by group or others; " + environment.stableName.string() +
                                " is made by user 65534 (and the 15 names after it): no named mutex and no "
                                "window lookup, so a second copy cannot be found";
    ASSERT_TRUE(program.waitForLog(refusal + " |Sub: Frm_Main:InitGeneral")) << program.log();
    EXPECT_EQ(program.waitForExit(30s), 0) << program.log();
    EXPECT_NE(program.errorOutput().find(refusal + "\n"), std::string::npos) << program.errorOutput();
    EXPECT_EQ(program.log().find("Traitement des données non encore traitées: End"), std::string::npos)
        << program.log();
    EXPECT_TRUE(fs::is_empty(environment.stableName));
}

}  // namespace
