// The log-file dialog and the components dialog on the screen, at the test desktop's scale (200 %
// on the operators' 1366x768 in desktop_tests.ScaledDialogs): each lies within the screen's
// free area, the components' buttons too, however many years the clock has gone by.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "engine/Frm_MainBis.h"
#include "engine/TaskDialogWindow.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/forms/QtPresenter.h"
#include "tests/shell/MainWindow.h"
#include "tests/support/Desktop.h"
#include "tests/support/DesktopWindows.h"

namespace {

using support::display;
using support::waitUntil;

support::XWindow xid(const QWidget& w) { return support::XWindow(w.windowHandle()->winId()); }

std::string text(const QRect& r) {
    std::ostringstream out;
    out << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    return out.str();
}

// Within the area, a pixel of rounding at the scale aside.
bool within(const QRect& area, const QRect& r) { return area.adjusted(-1, -1, 1, 1).contains(r); }

class DialogsOnTheScreen : public mainwindow_test::MainWindowTest, public support::UnderWindowManager {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(useWindowManager(GetParam()));
        MainWindowTest::SetUp();
        // The free area as the program knows it: a window manager that has just started may
        // shrink it once its panel is up.
        ASSERT_TRUE(waitUntil([&] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect known = screen->availableGeometry();
            const QRect area = desktop.workArea();
            return std::abs(known.height() * screen->devicePixelRatio() - area.height()) <= 1;
        })) << text(QGuiApplication::primaryScreen()->availableGeometry());
        platform::forms::installQtPresenter();
        platform::dialogs::showOnScreen();
    }
    void TearDown() override {
        if (Frm_MainBis::exists()) Frm_MainBis::get().Unload(platform::forms::vbFormCode);
        platform::dialogs::reset();
        platform::clock::resetClock();
    }
    // Opens the dialog, and once it is on the screen and the window manager is done with it,
    // looks at it from its own event loop; then closes it. False when it never showed.
    template <class Dialog>
    bool lookAt(const std::function<void()>& open, const std::function<void(Dialog&)> look,
                const std::function<void(Dialog&)>& close) {
        bool seen = false;
        QRect last;
        int still = 0;
        QTimer watcher;
        watcher.setInterval(100);
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
            const QRect now = desktop.frame(xid(*dialog));
            still = now == last ? still + 1 : 0;
            last = now;
            if (still < 5) return;
            watcher.stop();
            seen = true;
            look(*dialog);
            close(*dialog);
        });
        watcher.start();
        open();
        return seen || waitUntil([&] { return seen; });
    }

    support::DesktopWindows desktop{display()};
};

TEST_P(DialogsOnTheScreen, TheLogFileDialogLiesWithinTheFreeArea) {
    const QRect area = desktop.workArea();
    EXPECT_TRUE(lookAt<QFileDialog>([&] { win.Mnu01Log->trigger(); },
                                    [&](QFileDialog& dialog) {
                                        EXPECT_TRUE(within(area, desktop.frame(xid(dialog))))
                                            << text(desktop.frame(xid(dialog))) << " in " << text(area);
                                    },
                                    [](QFileDialog& dialog) { dialog.reject(); }));
}

TEST_P(DialogsOnTheScreen, TheComponentsDialogAndEveryYearsButtonLieWithinTheFreeArea) {
    const QRect area = desktop.workArea();
    for (const char* today : {"2026-12-13 10:00:00", "2034-06-01 10:00:00", "2045-01-02 10:00:00"}) {
        SCOPED_TRACE(today);
        platform::LocalClockTime start;
        ASSERT_TRUE(platform::parseInstant(today, start));
        platform::clock::setManual(start, 1000);
        EXPECT_TRUE(lookAt<engine::TaskDialogWindow>(
            [&] { win.installedComponentsList(); },
            [&](engine::TaskDialogWindow& dialog) {
                const QRect frame = desktop.frame(xid(dialog));
                EXPECT_TRUE(within(area, frame)) << text(frame) << " in " << text(area);
                int years = 0;
                for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
                    years += button->text().size() == 4;
                    const QRect onScreen(desktop.onScreen(xid(dialog), button->mapTo(&dialog, QPoint(0, 0)) *
                                                                           dialog.devicePixelRatio()),
                                         button->size() * dialog.devicePixelRatio());
                    EXPECT_TRUE(within(area, onScreen))
                        << button->text().toStdString() << ": " << text(onScreen) << " in " << text(area);
                }
                EXPECT_EQ(years, platform::fieldsOf(start).year - 2019);
            },
            [](engine::TaskDialogWindow&) { Frm_MainBis::get().TaskDialog.ClickButton(engine::IDOK); }));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DialogsOnTheScreen, ::testing::ValuesIn(support::windowManagers()),
                         support::ManagerName());

}  // namespace
