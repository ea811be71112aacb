// A settings page closing while another account locks the settings folder, with a loopback
// client asking the engine the time throughout.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/SettingsFiles.h"
#include "platform/FolderLock.h"
#include "platform/WinPath.h"
#include "settings/FrmSetupPeripherique.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/ForeignLock.h"

using enginetest::EngineTest;

namespace {

class SettingsPageClose : public EngineTest {};

}  // namespace

TEST_F(SettingsPageClose, TheTimeIsAnsweredAndThePlaceSavedWhateverLockAnotherAccountHolds) {
    const quint16 port = bindRow(0);
    const std::string file = Lib_Public::NomFichierSettings("_Positions", ".Ini");
    const std::filesystem::path positions = platform::winpath::toHost(file);
    std::filesystem::create_directories(positions.parent_path());
    support::ForeignLock onSettings(positions.parent_path());
    ASSERT_TRUE(onSettings.held());
    e2e::TimeProbe probe(port);
    ASSERT_TRUE(nettest::waitUntil([&] { return !probe.samples().empty() && probe.samples()[0].answered; },
                                   std::chrono::seconds(10)));
    page().Show();

    const auto from = e2e::TimeProbe::Clock::now();
    ASSERT_TRUE(page().Unload(platform::forms::vbFormCode));
    const auto to = e2e::TimeProbe::Clock::now();
    // Not even the lock's own bounded wait: the folder's lock is not ours to wait on.
    EXPECT_LT(to - from, platform::FolderLock::kLongestWait) << onSettings.holder();
    EXPECT_NE(Lib_Systeme::LectureIni(file, "FrmPos", "FrmSetupPeripherique_Left", ""), "");
    ASSERT_TRUE(nettest::waitUntil([&] { return probe.queriesBetween(to, e2e::TimeProbe::Clock::now()) > 5; },
                                   std::chrono::seconds(10)));
    probe.stop();
    EXPECT_LT(probe.longestWaitMs(from, e2e::TimeProbe::Clock::now()), 1000.0);
}
