// The real program on a desktop of its own, as an operator meets it on a 1366x768 screen: the
// main window, the settings window and its two pages, moved with the mouse, closed, or left
// alone, come back where the operator left them run after run, title bars on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>
#include <map>
#include <sstream>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/Desktop.h"
#include "tests/support/DesktopWindows.h"
#include "tests/support/NoSessionEnvironment.h"
#include "tests/support/WindowsFiles.h"

namespace {

using support::DesktopWindows;
using support::display;
using support::waitUntil;
using support::XWindow;

constexpr int kTwips = 15;
const char* const kStartedLine = "Traitement des données non encore traitées: End";

// "FrmSetup_Left=4500" and the like, as numbers.
std::map<std::string, double> storedPlaces(const e2e::E2eSite& site) {
    std::map<std::string, double> places;
    std::istringstream lines(support::readWindowsFile(site.positionsFile()));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos && line.rfind("Frm", 0) == 0)
            places[line.substr(0, equals)] = std::atof(line.substr(equals + 1).c_str());
    }
    return places;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Within two pixels.
bool near(QPoint a, QPoint b) { return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2; }
std::string text(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

class OperatorsDesktop : public ::testing::Test, public support::UnderWindowManager {
protected:
    void SetUp() override { useWindowManager(GetParam()); }

    // The window of that title, once the window manager shows it.
    XWindow shown(const std::string& title) {
        std::optional<XWindow> window;
        EXPECT_TRUE(waitUntil([&] { return (window = desktop.named(title)).has_value(); })) << title;
        return window.value_or(0);
    }
    // Its frame where it should be, the title bar on the screen.
    void expectFrameAt(XWindow window, QPoint place, const char* what) {
        EXPECT_TRUE(waitUntil([&] { return near(desktop.frame(window).topLeft(), place); }))
            << what << " at " << text(desktop.frame(window).topLeft()) << ", not " << text(place);
        EXPECT_GE(desktop.frame(window).top(), desktop.workArea().top()) << what;
    }
    // Dragged by its title bar, as a person does, and where it was dropped.
    QPoint drag(XWindow window, QPoint by) {
        const QPoint from = desktop.frame(window).topLeft();
        support::dragTitleBar(display(), desktop.frame(window), by);
        EXPECT_TRUE(waitUntil([&] { return near(desktop.frame(window).topLeft(), from + by); }))
            << text(desktop.frame(window).topLeft());
        return desktop.frame(window).topLeft();
    }

    DesktopWindows desktop{display()};
};

TEST_P(OperatorsDesktop, EveryWindowComesBackWhereTheOperatorLeftItRunAfterRun) {
    e2e::E2eSite site;
    // The main window in its normal state and Options where an operator left them on this
    // screen; neither page was ever moved.
    support::writeWindowsFile(site.positionsFile(),
                              "[FrmPos]\nFrm_Main_Left=1500\nFrm_Main_Top=1200\nFrm_Main_Width=12000\n"
                              "Frm_Main_Height=7500\nFrm_Main_WindowState=0\nFrmSetup_Left=4500\n"
                              "FrmSetup_Top=450\n");
    struct Places {
        QPoint main{100, 80}, options{300, 30};
        std::optional<QPoint> devices, misc;  // beside Options until the operator moves them
    } expected;
    std::vector<std::map<std::string, double>> runs;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        e2e::ProgramOptions options;
        options.onDesktop = true;
        options.locale = "fr_FR.UTF-8";
        e2e::E2eProgram program(site, options);
        ASSERT_TRUE(waitUntil([&] { return occurrences(program.log(), kStartedLine) == run; },
                              std::chrono::seconds(30)))
            << program.log() << program.errorOutput();

        const XWindow main = shown("Aerolune: Relaytone - ");
        expectFrameAt(main, expected.main, "main window");
        EXPECT_EQ(desktop.client(main).size(), QSize(800, 500));

        support::pressKeys(display(), main, "ctrl+o");
        const XWindow setup = shown("Options: Aerolune: Relaytone");
        expectFrameAt(setup, expected.options, "Options");
        EXPECT_EQ(desktop.transientFor(setup), main);

        // A page opened with Options' buttons from the keyboard (the first has the focus, the
        // second is one Tab further): owned by Options (no taskbar entry of its own), where it
        // was left, or, never placed, level with Options and its title bar on the screen.
        const auto openPage = [&](const char* keys, const char* title, std::optional<QPoint> place) {
            SCOPED_TRACE(title);
            support::pressKeys(display(), setup, keys);
            const XWindow page = shown(title);
            EXPECT_EQ(desktop.transientFor(page), setup);
            EXPECT_TRUE(desktop.hasState(page, "_NET_WM_STATE_SKIP_TASKBAR"));
            if (place)
                expectFrameAt(page, *place, title);
            else
                EXPECT_TRUE(waitUntil([&] {
                    return desktop.frame(page).top() == desktop.frame(setup).top();
                })) << text(desktop.frame(page).topLeft());
            return page;
        };
        const XWindow devices = openPage("space", "Options: Périphériques", expected.devices);
        if (run == 1) {
            // The operator moves the devices page and closes it with its close box.
            expected.devices = drag(devices, QPoint(60, -20));
            support::pressKeys(display(), devices, "alt+F4");
            EXPECT_TRUE(waitUntil([&] { return !desktop.named("Options: Périphériques"); }));
        }
        const XWindow misc = openPage("Tab space", "Options: Divers", expected.misc);
        if (run == 1) {
            // Leaves the other page where it opened, moves Options and closes it with Ctrl+O,
            // and moves the main window.
            expected.misc = desktop.frame(misc).topLeft();
            expected.options = drag(setup, QPoint(40, -10));
            support::pressKeys(display(), main, "ctrl+o");
            EXPECT_TRUE(waitUntil([&] { return !desktop.named("Options: Aerolune: Relaytone"); }));
            expected.main = drag(main, QPoint(50, 30));
        }
        ASSERT_EQ(program.terminate(), 0) << program.log();
        runs.push_back(storedPlaces(site));
    }
    ASSERT_EQ(runs.size(), 3u);
    const std::map<std::string, QPoint> left{{"Frm_Main", expected.main},
                                             {"FrmSetup", expected.options},
                                             {"FrmSetupPeripherique", *expected.devices},
                                             {"FrmSetupDivers", *expected.misc}};
    for (const auto& [name, place] : left) {
        SCOPED_TRACE(name);
        for (size_t run = 0; run < 3; ++run) {
            EXPECT_NEAR(runs[run][name + "_Left"], place.x() * kTwips, 2 * kTwips) << "run " << run + 1;
            EXPECT_NEAR(runs[run][name + "_Top"], place.y() * kTwips, 2 * kTwips) << "run " << run + 1;
        }
    }
    for (size_t run = 0; run < 3; ++run) {
        EXPECT_EQ(runs[run]["Frm_Main_Width"], 12000);
        EXPECT_EQ(runs[run]["Frm_Main_Height"], 7500);
        EXPECT_EQ(runs[run]["Frm_Main_WindowState"], 0);
    }
}

// Started with no private folder to be found in (no desktop session's, a home others may write, the
// temporary folder's names made by another account): on a screen the operator is told, in French,
// besides the log line, and the program does not run.
TEST(OperatorsScreen, ARefusedRuntimeFolderIsSaidInABox) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's folder needs root";
    e2e::E2eSite site;
    const support::NoSessionEnvironment environment(site.root());
    for (int n = 0; n < 16; ++n) {
        const std::string taken = environment.stableName.string() + (n ? "-" + std::to_string(n) : "");
        std::filesystem::create_directory(taken);
        ::chown(taken.c_str(), 65534, 65534);
    }
    std::filesystem::permissions(environment.home, std::filesystem::perms(0777));
    e2e::ProgramOptions options;
    options.onDesktop = true;
    options.answers = "ok";
    e2e::E2eProgram program(site, options);
    ASSERT_TRUE(program.waitForLog("Err: Runtime folder refused: ")) << program.log();
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0) << program.log();
    const std::string boxes = program.errorOutput();
    EXPECT_NE(boxes.find("[dialog] Aerolune: Relaytone - "), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("Le programme ne peut pas démarrer : cet utilisateur n'a pas de dossier de travail "
                         "privé"),
              std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("Détail : Err: Runtime folder refused: "), std::string::npos) << boxes;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OperatorsDesktop, ::testing::ValuesIn(support::windowManagers()),
                         support::ManagerName());

}  // namespace
