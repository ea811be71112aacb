// The main window's own windows on a desktop, driven with the keyboard and the mouse: the
// settings window and the about box owned by it, the pages owned by the settings window, the
// quit question and the log file dialog above the stay-on-top pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "engine/Frm_MainBis.h"
#include "platform/Dialogs.h"
#include "platform/forms/QtPresenter.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetupDivers.h"
#include "settings/FrmSetupPeripherique.h"
#include "shell/FrmAbout.h"
#include "tests/settings/SettingsWindows.h"
#include "tests/shell/MainWindow.h"
#include "tests/support/Desktop.h"
#include "tests/support/DesktopWindows.h"
#include "tests/support/WindowsFiles.h"

namespace {

using support::display;
using support::waitUntil;

support::XWindow xid(const QWidget& w) { return support::XWindow(w.windowHandle()->winId()); }

class MainWindowOnDesktop : public mainwindow_test::MainWindowTest, public support::UnderWindowManager {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(useWindowManager(GetParam()));
        win.Move(0, 0, 15000, 9000);  // placed before it shows, as the start-up does
        MainWindowTest::SetUp();
        support::writeWindowsFile(drive.host("C:\\Vantremo\\Aerolune\\Settings\\AL3_Config.ini"),
                                  "[Site]\nNbBase=1\n");
        ASSERT_TRUE(waitUntil([&] {
            const auto main = desktop.named(win.Caption());
            return main && desktop.frame(*main).topLeft() == QPoint(0, 0) &&
                   desktop.client(*main).size() == QSize(1000, 600);
        })) << desktop.frame(xid(win)).x()
            << "," << desktop.frame(xid(win)).y() << " " << desktop.client(xid(win)).width() << "x"
            << desktop.client(xid(win)).height();
    }
    // The settings window and its pages go with the test: a window shown once must not outlive
    // the application.
    void TearDown() override {
        settings_test::unloadSettingsWindows();
        if (Frm_MainBis::exists()) Frm_MainBis::get().Unload(platform::forms::vbFormCode);
        platform::dialogs::reset();
    }
    // The window manager has handled all that reached it before: a map, a click, a raise.
    void settle() { ASSERT_TRUE(desktop.managerCaughtUp()); }
    // The keys pressed on the main window, as the operator presses them.
    void keys(const std::string& pressed) { support::pressKeys(display(), xid(win), pressed); }
    static bool optionsLoaded() {
        return waitUntil([] { return FrmSetup::exists(); });
    }
    bool onScreen(const QWidget& w) {
        return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed();
    }
    QPoint inMainWindow() { return desktop.frame(xid(win)).topLeft() + QPoint(900, 650); }

    support::DesktopWindows desktop{display()};
};

TEST_P(MainWindowOnDesktop, OptionsStaysInFrontOfTheMainWindowAndCtrlOAlwaysDoesWhatItShows) {
    keys("ctrl+o");
    ASSERT_TRUE(optionsLoaded());
    FrmSetup& options = FrmSetup::get();
    ASSERT_TRUE(waitUntil([&] { return onScreen(options); }));
    settle();
    EXPECT_EQ(desktop.transientFor(xid(options)), xid(win));
    EXPECT_TRUE(desktop.hasState(xid(options), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(desktop.title(xid(options)).rfind("Options: Aerolune: Relaytone - ", 0), 0u)
        << desktop.title(xid(options));

    // A click on the main window leaves Options in front; the next Ctrl+O hides it, the one
    // after brings it back in front.
    support::click(display(), inMainWindow());
    settle();
    EXPECT_TRUE(desktop.isAbove(xid(options), xid(win)));
    keys("ctrl+o");
    EXPECT_TRUE(waitUntil([&] { return !options.isVisible(); }));
    keys("ctrl+o");
    ASSERT_TRUE(waitUntil([&] { return onScreen(options); }));
    settle();
    EXPECT_TRUE(desktop.isAbove(xid(options), xid(win)));

    // Minimised by the operator, it is still "visible": Ctrl+O on the main window brings it
    // back. A window manager that minimises an owned window with its owner (openbox) brings it
    // back with the main window the keys go to: Ctrl+O then hides it, as it hides any Options
    // on the screen.
    options.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !options.windowHandle()->isExposed(); }));
    support::activate(display(), xid(win));
    ASSERT_TRUE(waitUntil([&] { return !desktop.hasState(xid(win), "_NET_WM_STATE_HIDDEN"); }));
    const bool backWithItsOwner = !desktop.hasState(xid(options), "_NET_WM_STATE_HIDDEN");
    if (backWithItsOwner) {
        ASSERT_TRUE(waitUntil([&] { return onScreen(options) && !options.isMinimized(); }));
    }
    keys("ctrl+o");
    if (backWithItsOwner)
        EXPECT_TRUE(waitUntil([&] { return !options.isVisible(); }));
    else
        EXPECT_TRUE(waitUntil([&] { return onScreen(options) && !options.isMinimized(); }));
}

TEST_P(MainWindowOnDesktop, TheAboutBoxOpensOverTheMainWindowWithItsCaptionAndNoTaskbarEntry) {
    win.Mnu99APropos->trigger();
    FrmAbout* boite = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = dynamic_cast<FrmAbout*>(w)) boite = b;
    ASSERT_NE(boite, nullptr);
    ASSERT_TRUE(waitUntil([&] { return onScreen(*boite); }));
    settle();
    EXPECT_EQ(desktop.title(xid(*boite)), "A propos de Aerolune: Relaytone");
    EXPECT_EQ(desktop.transientFor(xid(*boite)), xid(win));
    EXPECT_TRUE(desktop.hasState(xid(*boite), "_NET_WM_STATE_SKIP_TASKBAR"));
    const QPoint offset = desktop.frame(xid(*boite)).center() - desktop.frame(xid(win)).center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    support::click(display(), inMainWindow());
    settle();
    EXPECT_TRUE(desktop.isAbove(xid(*boite), xid(win)));
    boite->Unload();
}

TEST_P(MainWindowOnDesktop, ThePagesAreOwnedByOptionsAndOpenClearOfItsButtons) {
    keys("ctrl+o");
    ASSERT_TRUE(optionsLoaded());
    FrmSetup& options = FrmSetup::get();
    ASSERT_TRUE(waitUntil([&] { return onScreen(options); }));
    // Its whole caption fits its title bar.
    QFont bold = options.font();
    bold.setBold(true);
    EXPECT_GT(desktop.frame(xid(options)).width(),
              QFontMetrics(bold).horizontalAdvance(QString::fromStdString(options.Caption())));
    const std::vector<QAbstractButton*> buttons{options.CommandDevices, options.CommandMisc,
                                                options.CommandSave, options.CommandFermer};
    const auto onTheScreen = [&](QAbstractButton* b) {
        return QRect(desktop.onScreen(xid(options), b->mapTo(&options, QPoint(0, 0))), b->size());
    };
    // The operator clicks Options' two page buttons in turn.
    for (auto [button, page] : {std::pair<QAbstractButton*, platform::forms::Form*>{
                                    options.CommandDevices, &FrmSetupPeripherique::get()},
                                {options.CommandMisc, &FrmSetupDivers::get()}}) {
        SCOPED_TRACE(page->Name());
        support::click(display(), onTheScreen(button).center());
        ASSERT_TRUE(waitUntil([&] { return onScreen(*page) && desktop.named(page->Caption()); }));
        EXPECT_EQ(desktop.transientFor(xid(*page)), xid(options));
        EXPECT_TRUE(desktop.hasState(xid(*page), "_NET_WM_STATE_SKIP_TASKBAR"));
        const QRect frame = desktop.frame(xid(*page));
        EXPECT_GE(frame.top(), desktop.workArea().top());
        for (QAbstractButton* covered : buttons)
            EXPECT_FALSE(frame.intersects(onTheScreen(covered))) << covered->text().toStdString();
    }
}

// A stay-on-top page over the middle of the main window, where a box comes, with the program's
// boxes on the screen.
class BoxesOverPages : public MainWindowOnDesktop {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowOnDesktop::SetUp());
        keys("ctrl+o");  // loads the settings window and its pages, their boxes answered by script
        ASSERT_TRUE(optionsLoaded());
        platform::forms::installQtPresenter();
        platform::dialogs::showOnScreen();
        FrmSetupDivers& page = FrmSetupDivers::get();
        page.Move(3000, 3000, 9000, 9000);
        page.Show();
        ASSERT_TRUE(waitUntil([&] { return onScreen(page); }));
        settle();
        ASSERT_TRUE(desktop.hasState(xid(page), "_NET_WM_STATE_ABOVE"));
        misc = &page;
    }
    FrmSetupDivers* misc = nullptr;
};

TEST_P(BoxesOverPages, TheLogFileDialogShowsAboveTheStayOnTopMiscellaneousPage) {
    bool seen = false, above = false;
    QTimer watcher;
    watcher.setInterval(100);
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !onScreen(*dialog) || !desktop.named(dialog->windowTitle().toStdString())) return;
        watcher.stop();
        seen = true;
        above = desktop.isAbove(xid(*dialog), xid(*misc));
        dialog->reject();
    });
    watcher.start();
    keys("ctrl+F2");
    ASSERT_TRUE(waitUntil([&] { return seen; }));
    EXPECT_TRUE(above);
}

TEST_P(BoxesOverPages, TheQuitQuestionShowsAboveTheStayOnTopMiscellaneousPage) {
    FrmSetupDivers& misc = *this->misc;

    // Looked at from the question's own event loop, once the box is on screen for a while.
    bool seen = false, above = false;
    QString yes, no;
    int ticks = 0;
    QTimer watcher;
    watcher.setInterval(100);
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !onScreen(*box) || ++ticks < 4) return;
        watcher.stop();
        seen = box->text() == "Voulez-vous quitter le programme ?";
        above = desktop.isAbove(xid(*box), xid(misc));
        yes = box->button(QMessageBox::Yes)->text().remove('&');
        // The operator answers with the mouse.
        QAbstractButton* non = box->button(QMessageBox::No);
        no = non->text().remove('&');
        support::click(display(), desktop.onScreen(xid(*box), non->mapTo(box, non->rect().center())));
    });
    watcher.start();
    keys("ctrl+q");
    ASSERT_TRUE(waitUntil([&] { return seen; }));
    EXPECT_TRUE(above);
    // In the desktop's language, as the program installs Qt's translation for it.
    const std::map<QLocale::Language, std::pair<const char*, const char*>> answers{
        {QLocale::French, {"Oui", "Non"}},
        {QLocale::German, {"Ja", "Nein"}},
        {QLocale::C, {"Yes", "No"}},
        {QLocale::English, {"Yes", "No"}}};
    const auto expected = answers.find(QLocale::system().language());
    ASSERT_NE(expected, answers.end()) << QLocale::system().name().toStdString();
    EXPECT_EQ(yes.toStdString(), expected->second.first);
    EXPECT_EQ(no.toStdString(), expected->second.second);
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(win.Loaded());  // "No"
}

// Options' two pages, opened one after the other from its buttons, then the first again: each
// stays in front of Options, whichever the window manager.
class PagesOverOptions : public MainWindowOnDesktop {};

TEST_P(PagesOverOptions, EveryPageStaysInFrontOfOptions) {
    keys("ctrl+o");
    ASSERT_TRUE(optionsLoaded());
    FrmSetup& options = FrmSetup::get();
    ASSERT_TRUE(waitUntil([&] { return onScreen(options); }));
    settle();
    const auto press = [&](QAbstractButton* button) {
        support::click(display(),
                       desktop.onScreen(xid(options), button->mapTo(&options, button->rect().center())));
    };
    std::vector<platform::forms::Form*> shown;
    for (auto [button, page] : {std::pair<QAbstractButton*, platform::forms::Form*>{
                                    options.CommandDevices, &FrmSetupPeripherique::get()},
                                {options.CommandMisc, &FrmSetupDivers::get()},
                                {options.CommandDevices, &FrmSetupPeripherique::get()}}) {
        SCOPED_TRACE(page->Name());
        press(button);
        ASSERT_TRUE(waitUntil([&] { return onScreen(*page) && desktop.named(page->Caption()); }));
        if (std::find(shown.begin(), shown.end(), page) == shown.end()) shown.push_back(page);
        for (platform::forms::Form* each : shown)
            EXPECT_TRUE(waitUntil([&] {
                return desktop.managerCaughtUp() && desktop.isAbove(xid(*each), xid(options));
            })) << each->Name()
                << " below Options";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MainWindowOnDesktop, ::testing::ValuesIn(support::windowManagers()),
                         support::ManagerName());
INSTANTIATE_TEST_SUITE_P(WindowManagers, PagesOverOptions, ::testing::Values("icewm", "openbox", "xfwm4"),
                         support::ManagerName());
INSTANTIATE_TEST_SUITE_P(WindowManagers, BoxesOverPages, ::testing::ValuesIn(support::windowManagers()),
                         support::ManagerName());

}  // namespace
