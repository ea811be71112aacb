// The settings windows of the real program on a scaled screen, as operators run them with Qt's
// high-DPI scaling: 125 %, 150 % and 200 % on the operators' 1366x768, 200 % on 1920x1080
// (desktop_tests.LargerScreen). Over three starts, Options and its pages fit the screen's free
// area, title bars on it and buttons in reach (a page's content scrolls where it must), a page
// never placed opens beside Options, clear of its buttons, and a page opens at its content's size
// at every start.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/Desktop.h"
#include "tests/support/DesktopWindows.h"
#include "tests/support/WindowsFiles.h"

namespace {

using namespace std::chrono_literals;
using support::DesktopWindows;
using support::display;
using support::waitUntil;
using support::XWindow;

// The scales operators give each screen.
std::vector<double> scalesOfScreen() {
    if (qEnvironmentVariable("AL3_TEST_SCREEN") == "1920x1080") return {2.0};
    return {1.25, 1.5, 2.0};  // at 200 % a page's content scrolls
}

std::string text(const QRect& r) {
    std::ostringstream out;
    out << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    return out.str();
}

class ScaledScreen : public ::testing::Test, public support::UnderWindowManager {
protected:
    void SetUp() override { useWindowManager(GetParam()); }

    XWindow shown(const std::string& title) {
        std::optional<XWindow> window;
        EXPECT_TRUE(waitUntil([&] { return (window = desktop.named(title)) && desktop.mapped(*window); }))
            << title;
        return window.value_or(0);
    }
    // Once the window manager and the program are done with it: no larger than the free area,
    // across it, its title bar on it, and its buttons, which keep to the bottom of its own area
    // above the layout's margin, on it too (a pixel of rounding at a fractional scale aside).
    void expectFits(XWindow window, const char* what, double scale) {
        const QRect area = desktop.workArea();
        const auto fits = [&] {
            const QRect frame = desktop.frame(window);
            return frame.width() <= area.width() + 1 && frame.height() <= area.height() + 1 &&
                   frame.left() >= area.left() - 1 && frame.right() <= area.right() + 1 &&
                   frame.top() >= area.top() - 1 &&
                   desktop.client(window).bottom() - int(12 * scale) <= area.bottom();
        };
        EXPECT_TRUE(waitUntil(fits)) << what << ": " << text(desktop.frame(window)) << " in " << text(area);
    }
    // Clear of "Enregistrer" and "Fermer", which keep to the bottom left of Options' own area:
    // beside Options, or over its part right of a point inside "Fermer".
    void expectClearOfTheButtons(XWindow page, XWindow options, double scale) {
        const QRect frame = desktop.frame(page);
        const int insideFermer = desktop.client(options).left() + int(130 * scale);
        EXPECT_TRUE(frame.left() > insideFermer || frame.right() < desktop.frame(options).left())
            << text(frame) << " over the buttons of " << text(desktop.frame(options));
    }

    // Three starts on a site of its own: Options opened at the first, Options and both pages at
    // the second and the third.
    void startThrice(double scale);

    DesktopWindows desktop{display()};
};

TEST_P(ScaledScreen, OptionsAndItsPagesFitTheScreenAndOpenAtTheirContentsSizeAtEveryStart) {
    for (const double scale : scalesOfScreen()) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ASSERT_NO_FATAL_FAILURE(startThrice(scale));
    }
}

void ScaledScreen::startThrice(double scale) {
    e2e::E2eSite site;
    e2e::ProgramOptions options;
    options.onDesktop = true;
    options.locale = "fr_FR.UTF-8";
    options.environment = {"QT_SCALE_FACTOR=" + std::to_string(scale)};
    std::map<std::string, QSize> firstSizes;  // each page's own area when it first opened
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        e2e::E2eProgram program(site, options);
        ASSERT_TRUE(
            program.waitForLogTimes("Traitement des données non encore traitées: End", size_t(run), 30s))
            << program.log() << program.errorOutput();
        const XWindow main = shown("Aerolune: Relaytone - ");
        support::pressKeys(display(), main, "ctrl+o");
        const XWindow setup = shown("Options: Aerolune: Relaytone");
        expectFits(setup, "Options", scale);
        if (run >= 2) {
            for (const auto& [keys, title] :
                 {std::pair{"space", "Options: Périphériques"}, std::pair{"Tab space", "Options: Divers"}}) {
                SCOPED_TRACE(title);
                support::pressKeys(display(), setup, keys);
                const XWindow page = shown(title);
                expectFits(page, title, scale);
                if (run == 2) {
                    // Never opened before: level with Options, on the screen, its buttons in reach.
                    EXPECT_TRUE(waitUntil([&] {
                        return desktop.frame(page).top() == desktop.frame(setup).top();
                    })) << text(desktop.frame(page))
                        << " beside " << text(desktop.frame(setup));
                    expectClearOfTheButtons(page, setup, scale);
                    firstSizes[title] = desktop.client(page).size();
                } else {
                    // Where it was left, at its content's size again, not at what Qt gives a
                    // window nobody sized (two thirds of the screen, the content scrolling).
                    const QSize first = firstSizes[title];
                    EXPECT_TRUE(waitUntil([&] {
                        const QSize now = desktop.client(page).size();
                        return now.width() >= first.width() - 1 && now.height() >= first.height() - 1;
                    })) << desktop.client(page).width()
                        << "x" << desktop.client(page).height() << ", first " << first.width() << "x"
                        << first.height();
                }
            }
        }
        ASSERT_EQ(program.terminate(), 0) << program.log();
        if (run == 1) {
            // Options was shown and keeps its place; the pages never were and keep none.
            const std::string places = support::readWindowsFile(site.positionsFile());
            EXPECT_NE(places.find("FrmSetup_Top="), std::string::npos) << places;
            EXPECT_EQ(places.find("FrmSetupDivers_"), std::string::npos) << places;
            EXPECT_EQ(places.find("FrmSetupPeripherique_"), std::string::npos) << places;
            EXPECT_EQ(places.find("FrmSetupSon_"), std::string::npos) << places;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScaledScreen, ::testing::ValuesIn(support::windowManagers()),
                         support::ManagerName());

}  // namespace
