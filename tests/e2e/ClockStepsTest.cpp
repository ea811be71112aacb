// The real program while its wall clock is set back or on under it (libfaketime): the periodic
// work keeps elapsed time and the time reply keeps to the hours the zone has.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/Programs.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The wall clock's offset from the real time, as libfaketime reads it at every reading.
void setWallClock(const fs::path& file, const std::string& offset) {
    std::ofstream(file.string() + ".new", std::ios::trunc) << offset << "\n";
    fs::rename(file.string() + ".new", file);
}

// The moment a reply "<Relaytone_Time:DD/MM/YYYY HH:MM:SS>" names.
std::optional<platform::LocalClockTime> momentOf(const std::string& reply) {
    if (reply.size() != 36) return std::nullopt;
    const std::string d = reply.substr(16, 19);
    platform::LocalClockTime t;
    if (!platform::parseInstant(d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2) + d.substr(10),
                                t))
        return std::nullopt;
    return t;
}

class ClockSteps : public ::testing::Test {
protected:
    void SetUp() override {
        if (e2e::fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime missing (Debian package faketime)";
        setWallClock(wallClock(), "+0");
    }
    fs::path wallClock() const { return site.root() / "wall-clock"; }
    e2e::ProgramOptions options() const {
        e2e::ProgramOptions o;
        o.wallClockFile = wallClock();
        return o;
    }

    e2e::E2eSite site;
};

// Set back an hour after start-up, the program still drains the player's files five minutes of
// elapsed time after the start-up did, not an hour and five minutes later.
TEST_F(ClockSteps, AWallClockSetBackAnHourStopsNotTheWatchdogDrain) {
    e2e::E2eProgram program(site, options());
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();
    const auto before = e2e::askTime(site.port(1));
    ASSERT_TRUE(before && momentOf(*before)) << program.log();

    setWallClock(wallClock(), "-1h");
    ASSERT_TRUE(support::eventually(
        [&] {
            const auto reply = e2e::askTime(site.port(1));
            const auto moment = reply ? momentOf(*reply) : std::nullopt;
            return moment && *moment < *momentOf(*before) - 50min;
        },
        10s))
        << "the program's clock did not go back";

    EXPECT_TRUE(program.waitForLog("Timer60s_Timer: Check FRADx55: Start", 7min)) << program.log();
    EXPECT_NE(program.logPosition("Warning: FRADx55: Not checked since: "), std::string::npos);
    EXPECT_EQ(program.terminate(), 0);
}

// In Paris on 28 March 2027 the clocks go from 02:00 to 03:00: asked all through the change,
// the program never answers with an hour between.
TEST_F(ClockSteps, TheTimeReplyNeverNamesAnHourTheZoneSkips) {
    e2e::ProgramOptions o = options();
    o.timeZone = "Europe/Paris";
    e2e::E2eProgram program(site, o);
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();

    // Three seconds before the change: 01:59:57 in Paris is 00:59:57 UTC.
    const auto target = std::chrono::sys_days{std::chrono::year{2027} / 3 / 28} + 59min + 57s;
    const auto offset =
        std::chrono::duration_cast<std::chrono::seconds>(target - std::chrono::system_clock::now());
    setWallClock(wallClock(), "+" + std::to_string(offset.count()));

    std::vector<std::string> replies;
    ASSERT_TRUE(support::eventually(
        [&] {
            if (const auto reply = e2e::askTime(site.port(1), 200ms)) replies.push_back(*reply);
            return !replies.empty() && replies.back() >= "<Relaytone_Time:28/03/2027 03:00:02>" &&
                   replies.back().substr(0, 26) == "<Relaytone_Time:28/03/2027";
        },
        30s))
        << (replies.empty() ? "no reply" : replies.back());
    bool before = false, after = false;
    for (const std::string& reply : replies) {
        EXPECT_EQ(reply.find("28/03/2027 02:"), std::string::npos) << reply;
        before = before || reply.starts_with("<Relaytone_Time:28/03/2027 01:59:59>");
        after = after || reply.starts_with("<Relaytone_Time:28/03/2027 03:00:00>");
    }
    EXPECT_TRUE(before && after) << "the change was not asked through";
    EXPECT_EQ(program.terminate(), 0);
}

}  // namespace
