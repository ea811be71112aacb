// The periodic jobs' fixture: a fresh engine and main window for every test, manual clock.
#include "tests/shell/PeriodicFixture.h"

#include <csignal>
#include <cstdlib>

#include "engine/PeriodicJobs.h"
#include "foundation/RunState.h"
#include "foundation/SystemQueries.h"
#include "settings/FrmSetupDivers.h"
#include "shell/ShellState.h"
#include "tests/support/WrittenLog.h"
#include "tests/support/Programs.h"

namespace periodictest {

void PeriodicTest::SetUp() {
    // These flags are globals, so each test starts with quit, abandon and restart cleared whatever
    // the test before left.
    Abandon = PbBQuitter = PbBRelanceForcee = PbBRelanceLancee = false;
    PbLVersionOS = 10;
    PbSDossierApplication = kFolder;
    PbSDossierSettings.clear();
    setClock("2026-03-10 10:00:00");
    // The engine's process end only increments processEnds, so a shut-down in a test does not end
    // the test process.
    engine::seams::setEndProcess([this] { ++processEnds; });
    engine();
    FrmSetupDivers::get();
    win.Load();
    win.Show();
    // The window is marked loaded only after Load and Show have run.
    PbBFeuilleChargee = true;
    // Clearing the log means logLines sees only lines written by the test itself, not by the
    // start-up.
    clearLog();
}

void PeriodicTest::TearDown() {
    // Kills any launcher stub a test started, so none runs into the next test.
    for (const auto& start : support::stubStarts(launcherHost())) ::kill(start.pid, SIGKILL);
    engine::seams::setEndProcess({});
    PbBFeuilleChargee = false;
    Abandon = false;
    // The secondary window is unloaded only if a test created it.
    if (Frm_MainBis::exists()) Frm_MainBis::get().Unload();
    platform::clock::useSystem();
}

platform::LocalClockTime PeriodicTest::at(const std::string& instant) {
    platform::LocalClockTime t{};
    EXPECT_TRUE(platform::parseInstant(instant, t)) << instant;
    return t;
}

void PeriodicTest::setClock(const std::string& instant) { platform::clock::setManual(at(instant), 1000000); }
void PeriodicTest::advance(std::chrono::milliseconds delta) { platform::clock::advance(delta); }

std::vector<std::string> PeriodicTest::logLines(const std::string& fragment) const {
    return support::loggedLines(fragment);
}

void PeriodicTest::clearLog() { support::clearLogged(); }

std::filesystem::path PeriodicTest::launcherHost() const {
    return drive.host(kFolder) / "AL3_Relaytone_Launcher";
}

void PeriodicTest::installLauncher() const {
    ::setenv("AL3_STUB_RECORD", "1", 1);
    support::copyProgram(support::stubProgram(), launcherHost().parent_path(), "AL3_Relaytone_Launcher");
}

std::vector<std::vector<std::string>> PeriodicTest::launcherStarts(size_t count) const {
    // The result of the wait is ignored: after five seconds, whatever starts exist are returned
    // even if there are fewer than count, and callers check the size.
    support::eventually([&] { return support::stubStarts(launcherHost()).size() >= count; },
                        std::chrono::seconds(5));
    std::vector<std::vector<std::string>> starts;
    for (const auto& start : support::stubStarts(launcherHost())) starts.push_back(start.arguments);
    return starts;
}

}  // namespace periodictest
