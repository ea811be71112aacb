// Standby left through the tray icon on the notification areas operators have, with the real
// program: the Xfce panel's (a StatusNotifier host, which draws the icon and its menu itself)
// under xfwm4, and trayer's (XEmbed, the program draws both). Fichier > "Mise en veille", or a
// start in standby, then a right click on the icon and "Afficher" in the menu it shows, with
// the mouse.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/Desktop.h"
#include "tests/support/DesktopWindows.h"

namespace {

using namespace std::chrono_literals;
using support::DesktopWindows;
using support::display;
using support::waitUntil;
using support::XWindow;

class TrayMenu : public ::testing::Test, public support::UnderWindowManager {
protected:
    // A menu that was not on the screen before.
    std::optional<XWindow> newMenu(const std::vector<XWindow>& before) {
        for (XWindow menu : desktop.menus())
            if (std::find(before.begin(), before.end(), menu) == before.end()) return menu;
        return std::nullopt;
    }
    // Clicks there with that button until a menu opens: a click the area missed while it was
    // still placing the icon is made again, as a person does.
    std::optional<XWindow> clickForMenu(const std::function<QPoint()>& where, int button) {
        std::optional<XWindow> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            const auto before = desktop.menus();
            support::click(display(), where(), button);
            waitUntil([&] { return (menu = newMenu(before)).has_value(); }, 3s);
        }
        return menu;
    }

    DesktopWindows desktop{display()};
};

TEST_P(TrayMenu, StandbyIsLeftWithAfficherInTheIconsMenu) {
    const std::string area = GetParam();
    ASSERT_NO_FATAL_FAILURE(useWindowManager(area == "xfce4-panel" ? "xfwm4" : "openbox"));
    support::TrayArea tray(*support::Desktop::current(), area);
    ASSERT_TRUE(tray.ready()) << area << " did not come up (scripts/setup tests installs it)";
    std::optional<XWindow> dock;
    ASSERT_TRUE(waitUntil([&] { return (dock = desktop.dock()).has_value(); }));
    const int emptyWidth = desktop.client(*dock).width();
    const auto mainOnScreen = [&] {
        const auto main = desktop.named("Aerolune: Relaytone - ");
        return main && desktop.mapped(*main);
    };

    e2e::E2eSite site;
    // Standby from the menu, then from the start ("Mettre en veille au lancement").
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "/Veille=True" : "Fichier > Mise en veille");
        e2e::ProgramOptions options;
        options.onDesktop = true;
        options.locale = "fr_FR.UTF-8";
        if (atStart) options.arguments = {"/Veille=True"};
        // On the session's bus, as every program of the test desktop: under trayer nobody on it
        // draws icons.
        e2e::E2eProgram program(site, options);
        ASSERT_TRUE(
            program.waitForLogTimes("Traitement des données non encore traitées: End", atStart ? 2 : 1, 30s))
            << program.log() << program.errorOutput();
        if (!atStart) {
            ASSERT_TRUE(waitUntil(mainOnScreen));
            // "Fichier" opened with the mouse; "Mise en veille" is the fourth entry from its
            // bottom (Quitter, Log technique..., Options...), whatever users the site has.
            const XWindow main = *desktop.named("Aerolune: Relaytone - ");
            support::activate(display(), main);
            ASSERT_TRUE(clickForMenu([&] { return desktop.client(main).topLeft() + QPoint(20, 10); }, 1));
            support::pressKeys(display(), "Up Up Up Up Return");
        }
        // The windows gone, the icon takes its room in the area.
        ASSERT_TRUE(
            waitUntil([&] { return !mainOnScreen() && desktop.client(*dock).width() > emptyWidth; }, 20s))
            << "no standby";

        const auto menu = clickForMenu([&] { return desktop.client(*dock).center(); }, 3);
        ASSERT_TRUE(menu.has_value()) << "the right button on the icon showed no menu";
        // "Afficher", the first of its entries ("Afficher", a separator, "A propos...").
        const QRect entries = desktop.client(*menu);
        support::click(display(), QPoint(entries.center().x(), entries.top() + entries.height() / 4));
        EXPECT_TRUE(waitUntil(mainOnScreen)) << "still in standby";
        // The icon goes with the standby.
        EXPECT_TRUE(waitUntil([&] { return desktop.client(*dock).width() == emptyWidth; }));
        ASSERT_EQ(program.terminate(), 0) << program.log();
    }
}

INSTANTIATE_TEST_SUITE_P(NotificationAreas, TrayMenu, ::testing::Values("xfce4-panel", "trayer"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "xfce4-panel" ? std::string("XfcePanel") : info.param;
                         });

}  // namespace
