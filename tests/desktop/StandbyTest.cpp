// Standby on a desktop with a window manager, with and without a notification area: the main
// window minimised and left so until the operator brings it back, the tray's "Afficher" bringing
// every hidden window back in its state, and a minimised window restored where it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWindow>

#include "settings/FrmSetup.h"
#include "shell/FrmSysTray.h"
#include "shell/Lib_SysTray.h"
#include "tests/settings/SettingsWindows.h"
#include "tests/shell/MainWindow.h"
#include "tests/support/Desktop.h"
#include "tests/support/DesktopWindows.h"
#include "tests/support/WindowsFiles.h"

namespace {

using support::display;
using support::waitUntil;
using support::XWindow;

XWindow xid(const QWidget& w) { return XWindow(w.windowHandle()->winId()); }

class Standby : public mainwindow_test::MainWindowTest, public support::UnderWindowManager {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(useWindowManager(GetParam()));
        win.Move(1500, 750, 12000, 7500);  // a frame at (100, 50), as the start-up places it
        MainWindowTest::SetUp();
        support::writeWindowsFile(drive.host("C:\\Vantremo\\Aerolune\\Settings\\AL3_Config.ini"),
                                  "[Site]\nNbBase=1\n");
        ASSERT_TRUE(waitUntil([&] { return onScreen(win) && frameAt(win) == QPoint(100, 50); }))
            << text(frameAt(win));
    }
    void TearDown() override {
        settings_test::unloadSettingsWindows();
        FrmSysTray::release();
    }
    // Mapped, as the X server says, and not minimised by the window manager.
    bool onScreen(const QWidget& w) {
        return w.windowHandle() && w.windowHandle()->isExposed() &&
               !desktop.hasState(xid(w), "_NET_WM_STATE_HIDDEN") && desktop.mapped(xid(w));
    }
    bool minimised(const QWidget& w) { return desktop.hasState(xid(w), "_NET_WM_STATE_HIDDEN"); }
    bool maximised(const QWidget& w) {
        return desktop.hasState(xid(w), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               desktop.hasState(xid(w), "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    QPoint frameAt(const QWidget& w) { return desktop.frame(xid(w)).topLeft(); }
    static std::string text(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

    void maximise() {
        win.showMaximized();
        ASSERT_TRUE(waitUntil([&] { return maximised(win) && onScreen(win); }));
    }
    // Options open over the main window, as the operator left it before the standby.
    FrmSetup& openOptions() {
        if (!FrmSetup::exists() || !FrmSetup::get().isVisible())
            support::pressKeys(display(), xid(win), "ctrl+o");
        EXPECT_TRUE(waitUntil([] { return FrmSetup::exists(); }));
        FrmSetup& options = FrmSetup::get();
        EXPECT_TRUE(waitUntil([&] { return onScreen(options); }));
        return options;
    }
    // The operator's right button on the tray icon, then "Afficher" in its menu.
    void afficher() {
        // The icon's own window, embedded in the notification area: where it is on the screen
        // only the X server knows.
        QWidget* icon = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && QByteArray(w->metaObject()->className()) == "QSystemTrayIconSys") icon = w;
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(waitUntil([&] { return desktop.mapped(xid(*icon)); }));
        // A click the icon missed while the area was still placing it is made again, as a
        // person does.
        QMenu& menu = *FrmSysTray::get().MnuFlottant;
        const auto menuShown = [&] { return menu.isVisible() && menu.windowHandle()->isExposed(); };
        for (int attempt = 0; attempt < 3 && !menuShown(); ++attempt) {
            support::click(display(), desktop.onScreen(xid(*icon), icon->rect().center()), 3);
            waitUntil(menuShown, std::chrono::seconds(3));
        }
        ASSERT_TRUE(menuShown());
        const QRect entry = menu.actionGeometry(FrmSysTray::get().MnuAfficher);
        support::click(display(), menu.mapToGlobal(entry.center()));
    }

    support::DesktopWindows desktop{display()};
};

// No notification area here: icewm's own is off, and no other runs.
TEST_P(Standby, WithoutATrayTheMainWindowStaysMinimisedUntilTheOperatorBringsItBack) {
    for (const bool wasMaximised : {false, true}) {
        SCOPED_TRACE(wasMaximised ? "maximised" : "normal");
        if (wasMaximised) {
            ASSERT_NO_FATAL_FAILURE(maximise());
        }
        FrmSetup& options = openOptions();
        ASSERT_FALSE(Lib_SysTray::taskbarAvailable());
        win.Mnu01Veille->trigger();
        ASSERT_TRUE(waitUntil([&] { return minimised(win) && !win.windowHandle()->isExposed(); }));
        EXPECT_FALSE(options.isVisible());
        // A window manager that gives a maximised window its state back as it minimises it
        // (openbox) must not end the standby: nothing but the operator does.
        EXPECT_FALSE(waitUntil([&] { return !Lib_SysTray::EnVeille || onScreen(win); },
                               std::chrono::milliseconds(1500)));
        // Alt+Tab, or a click on its taskbar entry.
        support::activate(display(), xid(win));
        EXPECT_TRUE(waitUntil([&] { return !Lib_SysTray::EnVeille && onScreen(win) && onScreen(options); }));
        // Where and as it was, once the window manager is done (openbox animates the restore).
        EXPECT_TRUE(waitUntil([&] {
            return maximised(win) == wasMaximised && (wasMaximised || frameAt(win) == QPoint(100, 50));
        })) << text(frameAt(win));
    }
}

TEST_P(Standby, WithATrayAfficherBringsEveryWindowBackInItsStateAndOnlyThenTheIconGoes) {
    // First a standby without a tray, left with Alt+Tab: the next one, with a tray, must not
    // leave the main window minimised behind.
    win.Mnu01Veille->trigger();
    ASSERT_TRUE(waitUntil([&] { return minimised(win); }));
    support::activate(display(), xid(win));
    ASSERT_TRUE(waitUntil([&] { return !Lib_SysTray::EnVeille && onScreen(win); }));

    support::TrayArea tray(*support::Desktop::current(), "trayer");
    ASSERT_TRUE(tray.ready());
    ASSERT_TRUE(waitUntil([] { return Lib_SysTray::taskbarAvailable(); }));
    for (const bool wasMaximised : {false, true}) {
        SCOPED_TRACE(wasMaximised ? "maximised" : "normal");
        if (wasMaximised) {
            ASSERT_NO_FATAL_FAILURE(maximise());
        }
        FrmSetup& options = openOptions();
        win.Mnu01Veille->trigger();
        ASSERT_TRUE(waitUntil([&] { return !desktop.mapped(xid(win)) && !desktop.mapped(xid(options)); }));
        ASSERT_TRUE(waitUntil([] { return Lib_SysTray::systemTrayIcon().isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(afficher());
        EXPECT_TRUE(waitUntil([&] { return onScreen(win) && onScreen(options); }));
        EXPECT_FALSE(minimised(win));
        // Where and as it was, once the window manager is done (openbox animates the restore).
        EXPECT_TRUE(waitUntil([&] {
            return maximised(win) == wasMaximised && (wasMaximised || frameAt(win) == QPoint(100, 50));
        })) << text(frameAt(win))
            << " maximised " << maximised(win);
        EXPECT_FALSE(Lib_SysTray::EnVeille);
        EXPECT_FALSE(Lib_SysTray::systemTrayIcon().isVisible());
    }
}

TEST_P(Standby, AMinimisedWindowComesBackWhereItWas) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        support::minimise(display(), xid(win));
        ASSERT_TRUE(waitUntil([&] { return minimised(win) && !win.windowHandle()->isExposed(); }));
        support::activate(display(), xid(win));
        ASSERT_TRUE(waitUntil([&] { return onScreen(win); }));
        EXPECT_TRUE(waitUntil([&] { return frameAt(win) == QPoint(100, 50); })) << text(frameAt(win));
        EXPECT_DOUBLE_EQ(win.Left(), 1500);
        EXPECT_DOUBLE_EQ(win.Top(), 750);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Standby, ::testing::ValuesIn(support::windowManagers()),
                         support::ManagerName());

}  // namespace
