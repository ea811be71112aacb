// The real program whose log folder cannot take lines (a full disk, the day's file replaced by a
// folder) while a station sends messages and asks the time: every query is answered, and once
// the folder takes lines again every line is there. The replies' times are the benchmark's.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/HostileTraffic.h"
#include "tests/e2e/support/LogFaults.h"
#include "tests/support/WindowsFiles.h"

namespace {

const std::string kDay = "20261210";

e2e::ProgramOptions onTheDay() {
    e2e::ProgramOptions options;
    options.clock = "2026-12-10 09:00:00";
    return options;
}

void expectEveryQueryAnswered(const std::vector<e2e::LogFaultPhase>& phases) {
    for (const e2e::LogFaultPhase& phase : phases) {
        EXPECT_GT(phase.traffic.queries, 0) << phase.name;
        EXPECT_EQ(phase.traffic.answered, phase.traffic.queries) << phase.name;
    }
}

namespace fs = std::filesystem;

// Runs the swap in a process of another account (nobody) when this one may switch to it, as
// whoever else may write the log folder; else in one of this account.
bool swapAsAnotherAccount(const fs::path& file, const fs::path& aside, const fs::path& target) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const bool swapped =
            ::rename(file.c_str(), aside.c_str()) == 0 && ::symlink(target.c_str(), file.c_str()) == 0;
        ::_exit(swapped ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Messages whose line is in the log: once, or twice when a day's file that lost its name was
// given again what it took since it was last made durable (a line twice rather than nowhere).
int heardOnce(const std::string& log, const e2e::StationTraffic& traffic) {
    int heard = 0;
    for (const std::string& message : traffic.messages) {
        const int lines = e2e::countLines(log, e2e::heardLine(message));
        heard += lines == 1 || lines == 2;
    }
    return heard;
}

}  // namespace

TEST(LogFaults, ADayFileReplacedByAFolderSilencesNothingAndLosesNoLine) {
    e2e::E2eSite site;
    e2e::E2eProgram program(site, onTheDay());
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();

    const auto phases = e2e::runLogFaults(site, kDay, nullptr);
    expectEveryQueryAnswered(phases);
    ASSERT_TRUE(program.waitForLog(e2e::heardLine(phases.back().traffic.messages.back())));
    ASSERT_TRUE(program.running());
    ASSERT_EQ(program.terminate(), 0);

    const std::string log = program.log();
    for (const e2e::LogFaultPhase& phase : phases)
        EXPECT_EQ(heardOnce(log, phase.traffic), int(phase.traffic.messages.size())) << phase.name;
    EXPECT_EQ(e2e::countLines(log, "a folder in the file's place, which could not be moved aside: "), 1);
    EXPECT_EQ(e2e::countLines(log, " lines lost"), 0);
    EXPECT_EQ(e2e::foreignLogLines(log), std::vector<std::string>{});
}

TEST(LogFaults, AFullDiskThenLittleRoomThenPlentyLosesNoLine) {
    e2e::E2eSite site;
    e2e::SmallDisk disk(site.logFolder(), e2e::withLogReserve(4u << 20));
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
    e2e::E2eProgram program(site, onTheDay());
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();

    const auto phases = e2e::runLogFaults(site, kDay, &disk);
    ASSERT_EQ(phases.size(), 4u);
    expectEveryQueryAnswered(phases);
    // What waited through both faults took the little room oldest first; the rest waits for more.
    disk.empty();
    const e2e::StationTraffic& roomAgain = phases.back().traffic;
    ASSERT_TRUE(program.waitForLog(e2e::heardLine(roomAgain.messages.back()))) << program.log();
    ASSERT_TRUE(program.running());
    ASSERT_EQ(program.terminate(), 0);

    const std::string log = program.log();
    for (const e2e::LogFaultPhase& phase : phases)
        EXPECT_EQ(heardOnce(log, phase.traffic), int(phase.traffic.messages.size())) << phase.name;
    EXPECT_EQ(e2e::countLines(log, " lines lost"), 0);
    EXPECT_EQ(e2e::foreignLogLines(log), std::vector<std::string>{});
}

// Another account that may write the log folder swaps the running program's day file for a link
// to a script of root's: the link is moved aside and the texts the stations send meanwhile go to
// a new day's file, never to the script; nothing heard is lost.
TEST(LogFaults, ADayFileSwappedForALinkByAnotherAccountIsNeverWrittenThrough) {
    e2e::E2eSite site;
    const fs::path script = site.root() / "root-script.sh";
    std::ofstream(script) << "#!/bin/sh\necho safe\n";
    fs::permissions(script, fs::perms(0755));
    // The log folder is the automation's: others may write it (not sticky), and reach it.
    fs::create_directories(site.logFolder());
    for (const fs::path& folder : {site.root(), site.root() / "AudioLog"})
        fs::permissions(folder, fs::perms(0755));
    fs::permissions(site.logFolder(), fs::perms(0777));
    e2e::E2eProgram program(site, onTheDay());
    ASSERT_TRUE(program.waitForLog("Traitement des données non encore traitées: End")) << program.log();

    const fs::path file = site.logFolder() / (kDay + ".Log");
    ASSERT_TRUE(swapAsAnotherAccount(file, site.logFolder() / (kDay + "-before.Log"), script));
    // Over the second in which the program looks at its file's name again.
    const e2e::StationTraffic swapped =
        e2e::runStationTraffic(site.port(1), "; rm -rf / #", std::chrono::milliseconds(2500));
    EXPECT_EQ(swapped.answered, swapped.queries);
    EXPECT_EQ(support::readBytes(script), "#!/bin/sh\necho safe\n");

    const e2e::StationTraffic after =
        e2e::runStationTraffic(site.port(1), "after", std::chrono::milliseconds(500));
    ASSERT_TRUE(program.waitForLog(e2e::heardLine(after.messages.back()))) << program.log();
    ASSERT_EQ(program.terminate(), 0);
    EXPECT_EQ(support::readBytes(script), "#!/bin/sh\necho safe\n");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
    const std::string log = program.log();
    EXPECT_EQ(heardOnce(log, swapped), int(swapped.messages.size()));
    EXPECT_EQ(e2e::countLines(log, "Warning: The daily log's name " + kDay +
                                       ".Log held a symbolic link: moved aside as " + kDay + ".Log.aside-"),
              1);
}
