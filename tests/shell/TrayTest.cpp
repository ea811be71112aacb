// Standby: windows hidden behind the tray icon (minimised where the desktop has no tray), the
// tray menu on the right button only, the way back, and the incident icon while in standby.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

#include "foundation/DailyLog.h"
#include "platform/forms/Form.h"
#include "shell/FrmAbout.h"
#include "shell/FrmSysTray.h"
#include "shell/Lib_SysTray.h"
#include "tests/shell/MainWindow.h"

namespace {

using Lib_SysTray::EnVeille;

// Another window of the program.
class OtherForm : public platform::forms::Form {
public:
    // A plain form named "Autre", used as the program's other windows.
    OtherForm() : Form("Autre") {}
};

// Records the order in which watched windows are shown.
class ShowOrder : public QObject {
public:
    std::vector<QObject*> sequence;
    // Records each Show event and returns false so the event still reaches the window.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) sequence.push_back(o);
        return false;
    }
};

class Tray : public mainwindow_test::MainWindowTest {
protected:
    // Every tray test starts with autre shown and alreadyHidden loaded but hidden, beside the main
    // window from the base fixture.
    void SetUp() override {
        MainWindowTest::SetUp();
        autre.Show();
        alreadyHidden.Load();
    }
    // The tray window is one for the run; it goes before the application object does.
    void TearDown() override { FrmSysTray::release(); }
    // The tray window's list box entries, which hold window handles as strings.
    std::vector<std::string> listBox() const {
        std::vector<std::string> l;
        auto& frm = *FrmSysTray::get().ListeFrm;
        for (int i = 0; i < frm.ListCount(); ++i) l.push_back(frm.List(i));
        return l;
    }
    std::string handle(QWidget& w) const { return std::to_string(Lib_SysTray::Handle(w)); }
    // Triggers the Afficher menu entry and pumps events so the windows are actually shown before
    // checks.
    void afficher() {
        FrmSysTray::get().MnuAfficher->trigger();
        QApplication::processEvents();
    }

    OtherForm autre;
    OtherForm alreadyHidden;  // loaded, never shown
};

TEST_F(Tray, WithoutATrayStandbyMinimisesAndRestoringComesBack) {
    // Without a tray, standby minimises the main window instead of hiding it and hides autre; the
    // list starts with the main window's handle.
    Lib_SysTray::forcedTrayAvailability = false;
    win.Mnu01Veille->trigger();
    EXPECT_TRUE(EnVeille);
    EXPECT_TRUE(win.isVisible());
    EXPECT_TRUE(win.isMinimized());
    EXPECT_FALSE(autre.isVisible());
    ASSERT_FALSE(listBox().empty());
    EXPECT_EQ(listBox()[0], handle(win));
    EXPECT_EQ(Lib_SysTray::TrayIconData.szTip, "Aerolune: Skyplate");
    EXPECT_EQ(Lib_SysTray::TrayIconData.hWnd, Lib_SysTray::Handle(win));

    // Restoring the minimised window ends standby: autre comes back, alreadyHidden stays hidden
    // since it was never visible, the list empties and the hook is off.
    win.showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(EnVeille);
    EXPECT_TRUE(autre.isVisible());
    EXPECT_FALSE(alreadyHidden.isVisible());
    EXPECT_TRUE(listBox().empty());
    EXPECT_FALSE(Lib_SysTray::Hooked);
}

TEST_F(Tray, WithATrayEveryWindowHidesAndAfficherShowsTheMainWindowFirst) {
    // With a tray every window is hidden and the icon is shown; alreadyHidden is not in the list.
    Lib_SysTray::forcedTrayAvailability = true;
    win.MiseEnVeilleForcee();
    EXPECT_FALSE(win.isVisible());
    EXPECT_FALSE(autre.isVisible());
    EXPECT_TRUE(Lib_SysTray::systemTrayIcon().isVisible());
    EXPECT_EQ(Lib_SysTray::systemTrayIcon().toolTip(), "Aerolune: Skyplate");
    // The main window first, then once more where the walk found it visible.
    const auto l = listBox();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], handle(win));
    EXPECT_EQ(std::count(l.begin(), l.end(), handle(win)), 2);
    EXPECT_EQ(std::count(l.begin(), l.end(), handle(autre)), 1);

    ShowOrder sequence;
    win.installEventFilter(&sequence);
    autre.installEventFilter(&sequence);
    afficher();
    // Afficher shows the main window before autre.
    ASSERT_EQ(sequence.sequence.size(), 2u);
    EXPECT_EQ(sequence.sequence[0], &win);
    EXPECT_EQ(sequence.sequence[1], &autre);
    EXPECT_FALSE(alreadyHidden.isVisible());
    EXPECT_FALSE(Lib_SysTray::systemTrayIcon().isVisible());
    EXPECT_FALSE(EnVeille);
    EXPECT_TRUE(listBox().empty());
    // The record keeps what the icon was shown with.
    EXPECT_EQ(Lib_SysTray::TrayIconData.hWnd, Lib_SysTray::Handle(win));
    EXPECT_EQ(Lib_SysTray::TrayIconData.szTip, "Aerolune: Skyplate");
    // These fields keep their values after the icon is gone.
    EXPECT_EQ(Lib_SysTray::TrayIconData.uFlags, 7);
    EXPECT_EQ(Lib_SysTray::TrayIconData.uCallbackMessage, 0x205);
}

TEST_F(Tray, TheWalksGoFromTheLastLoadedWindowToTheFirst) {
    Lib_SysTray::forcedTrayAvailability = true;
    // Made in one order and loaded in the other: only the loading counts.
    OtherForm c, b, a;
    for (OtherForm* f : {&a, &b, &c}) f->Show();
    win.MiseEnVeilleForcee();
    // The list is the main window, then the loaded windows from last to first, c, b, a, autre,
    // ending with the main window again.
    EXPECT_EQ(listBox(), (std::vector<std::string>{handle(win), handle(c), handle(b), handle(a),
                                                   handle(autre), handle(win)}));

    ShowOrder sequence;
    for (QWidget* w : std::initializer_list<QWidget*>{&win, &autre, &a, &b, &c})
        w->installEventFilter(&sequence);
    afficher();
    EXPECT_EQ(sequence.sequence, (std::vector<QObject*>{&win, &c, &b, &a, &autre}));
    // The main window, listed twice, takes the focus last.
    EXPECT_EQ(QApplication::activeWindow(), &win);
}

TEST_F(Tray, AWindowUnloadedDuringStandbyStaysAwayAndTheOthersComeBack) {
    Lib_SysTray::forcedTrayAvailability = true;
    OtherForm b;
    b.Show();
    win.MiseEnVeilleForcee();
    // Autre is unloaded while hidden, so Afficher brings back b and the main window only, and
    // autre's entry is left in the list.
    autre.Unload();
    afficher();
    EXPECT_FALSE(autre.isVisible());
    EXPECT_TRUE(b.isVisible());
    EXPECT_TRUE(win.isVisible());
    EXPECT_EQ(listBox(), std::vector<std::string>{handle(autre)});  // its entry waits for the next standby
}

TEST_F(Tray, TheAboutEntryShowsTheAboutBoxBesideTheHiddenWindows) {
    Lib_SysTray::forcedTrayAvailability = true;
    win.MiseEnVeilleForcee();
    // The About entry opens a box that is not modal while the main window stays hidden and standby
    // goes on.
    FrmSysTray::get().MnuAbout->trigger();
    FrmAbout* boite = nullptr;
    for (platform::forms::Form* f : platform::forms::Form::LoadedForms())
        if (auto* b = dynamic_cast<FrmAbout*>(f)) boite = b;
    ASSERT_NE(boite, nullptr);
    EXPECT_TRUE(boite->isVisible());
    EXPECT_FALSE(boite->ShownModal());
    EXPECT_TRUE(EnVeille);
    EXPECT_FALSE(win.isVisible());
    boite->Unload();
}

TEST_F(Tray, TheIconPublishesTheTrayMenuAndOnlyTheRightButtonOpensIt) {
    Lib_SysTray::forcedTrayAvailability = true;
    win.MiseEnVeilleForcee();
    QMenu& menu = *FrmSysTray::get().MnuFlottant;
    // The desktops that draw the icon themselves show the menu the icon offers.
    EXPECT_EQ(Lib_SysTray::systemTrayIcon().contextMenu(), &menu);
    // Left click, double click and middle click on the icon do not open the menu; only the context
    // reason does.
    for (auto reason :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}) {
        emit Lib_SysTray::systemTrayIcon().activated(reason);
        EXPECT_FALSE(menu.isVisible());
    }
    emit Lib_SysTray::systemTrayIcon().activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(menu.isVisible());
    const auto actions = menu.actions();
    // The menu holds Afficher, a separator and the About entry, in that order.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Afficher");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "A propos...");
    menu.hide();
    // Once standby is over the icon's notifications are no longer taken.
    afficher();
    // After Afficher the window procedure answers 0 to the context reason.
    EXPECT_EQ(Lib_SysTray::WindowProc(QSystemTrayIcon::Context), 0);
    // The menu gone, the icon offers none.
    FrmSysTray::release();
    EXPECT_EQ(Lib_SysTray::systemTrayIcon().contextMenu(), nullptr);
}

TEST_F(Tray, AnIncidentInStandbySwapsTheIconForTheIncidentOne) {
    // Runs with a tray and without one; each round enters standby and leaves it through Afficher.
    for (bool menuStrip : {true, false}) {
        SCOPED_TRACE(menuStrip ? "tray" : "no tray");
        Lib_SysTray::forcedTrayAvailability = menuStrip;
        win.MiseEnVeilleForcee();
        const auto avant = listBox();
        // An incident logged with the last argument true hooks the FrmError window and points the
        // tray record at its handle, with the incident tip.
        Lib_Public::TraceLog(-1, -1, -1, "Err: in standby", true);
        ASSERT_TRUE(Lib_SysTray::Hooked);
        auto* errorText = dynamic_cast<platform::forms::Form*>(Lib_SysTray::HookedWindow);
        ASSERT_NE(errorText, nullptr);
        EXPECT_EQ(errorText->Name(), "FrmError");
        EXPECT_EQ(Lib_SysTray::TrayIconData.hWnd, Lib_SysTray::Handle(*errorText));
        EXPECT_EQ(Lib_SysTray::TrayIconData.szTip, "Aerolune: Skyplate (Incidents...)");
        EXPECT_EQ(Lib_SysTray::systemTrayIcon().toolTip(), "Aerolune: Skyplate (Incidents...)");
        // The icon shows only with a tray; without one the main window stays visible, minimised,
        // and the list is unchanged either way.
        EXPECT_EQ(Lib_SysTray::systemTrayIcon().isVisible(), menuStrip);
        EXPECT_EQ(listBox(), avant);
        EXPECT_TRUE(EnVeille);
        EXPECT_EQ(win.isVisible(), !menuStrip);
        // A second incident swaps again, with the same tip.
        Lib_Public::TraceLog(-1, -1, -1, "Err: again", true);
        // The second incident leaves the tip as it was, with the suffix once.
        EXPECT_EQ(Lib_SysTray::TrayIconData.szTip, "Aerolune: Skyplate (Incidents...)");

        afficher();
        EXPECT_FALSE(Lib_SysTray::Hooked);
        EXPECT_FALSE(Lib_SysTray::systemTrayIcon().isVisible());
        EXPECT_TRUE(win.isVisible());
        EXPECT_FALSE(win.isMinimized());
        EXPECT_TRUE(autre.isVisible());
    }
}

TEST_F(Tray, StandbyAgainListsOnlyTheMainWindowSoTheFirstOnesStayHidden) {
    Lib_SysTray::forcedTrayAvailability = true;
    // The second standby finds only the main window visible, so the list holds it alone and
    // Afficher leaves autre hidden.
    win.MiseEnVeilleForcee();
    win.MiseEnVeilleForcee();
    EXPECT_EQ(listBox(), std::vector<std::string>{handle(win)});
    afficher();
    EXPECT_TRUE(win.isVisible());
    EXPECT_FALSE(autre.isVisible());
}

TEST_F(Tray, StandbyWithoutHidingKeepsTheListAndStillCounts) {
    Lib_SysTray::forcedTrayAvailability = true;
    FrmSysTray::get().ListeFrm->AddItem("12345");
    // Standby with false keeps the existing list entry and the windows visible, yet standby is on.
    Lib_SysTray::MiseEnVeille(autre, false, "tip");
    EXPECT_TRUE(EnVeille);
    EXPECT_EQ(listBox(), std::vector<std::string>{"12345"});
    EXPECT_TRUE(win.isVisible());
}

TEST_F(Tray, ALongTipIsCutToWhatTheFieldHolds) {
    Lib_SysTray::MiseEnVeille(autre, false, std::string(80, 'x'));
    // An 80-character tip is cut to 63.
    EXPECT_EQ(Lib_SysTray::TrayIconData.szTip, std::string(63, 'x'));
}

TEST_F(Tray, ProgramEndDuringStandbyShowsTheWindowsAgainAndRemovesTheIcon) {
    Lib_SysTray::forcedTrayAvailability = true;
    win.MiseEnVeilleForcee();
    // Unloading the tray window by code shows the windows again, removes the icon and ends
    // standby.
    FrmSysTray::get().Unload(platform::forms::vbFormCode);
    EXPECT_TRUE(autre.isVisible());
    EXPECT_FALSE(Lib_SysTray::systemTrayIcon().isVisible());
    EXPECT_FALSE(EnVeille);
}

TEST_F(Tray, TheCommandLineStandbyWaitsForTheWindowAndHappensOnce) {
    Lib_SysTray::forcedTrayAvailability = true;
    // A tick while the main window is hidden does nothing and leaves the timer on; once it is
    // shown, the tick enters standby, clears the request and stops the timer.
    win.hide();
    win.MiseEnVeilleDemandee = true;
    win.TimerVeille.setEnabled(true);
    win.TimerVeille_Timer();
    EXPECT_FALSE(EnVeille);
    EXPECT_TRUE(win.TimerVeille.Enabled());
    win.show();
    win.TimerVeille_Timer();
    EXPECT_TRUE(EnVeille);
    EXPECT_FALSE(win.MiseEnVeilleDemandee);
    EXPECT_FALSE(win.TimerVeille.Enabled());
}

TEST_F(Tray, StandbyFromTheStartUpOptionAnswersTheCommandLinesToo) {
    Lib_SysTray::forcedTrayAvailability = true;
    win.MiseEnVeilleDemandee = true;
    win.TimerVeille.setEnabled(true);
    // The forced standby has already answered the request, so the tick only stops the timer, and a
    // tick after Afficher leaves the window shown.
    win.MiseEnVeilleForcee();  // the standby-at-launch option, before the timer's tick
    win.TimerVeille_Timer();
    EXPECT_FALSE(win.TimerVeille.Enabled());
    afficher();
    win.TimerVeille_Timer();  // a late tick must not hide the window the operator asked for
    EXPECT_FALSE(EnVeille);
    EXPECT_TRUE(win.isVisible());
}

TEST_F(Tray, AfterAConfirmedQuitTheStandbyTimerDoesNothing) {
    // With a quit confirmed, the tick neither enters standby nor clears the request.
    PbBQuitter = true;
    win.MiseEnVeilleDemandee = true;
    win.TimerVeille.setEnabled(true);
    win.TimerVeille_Timer();
    EXPECT_FALSE(EnVeille);
    EXPECT_TRUE(win.MiseEnVeilleDemandee);
}

// Without a tray each main window brings its own way back, also one made after another has gone.
TEST(TrayMainWindows, EachMainWindowWithoutATrayComesBackFromStandby) {
    // Two rounds, each with a new main window on the same temporary drive and no tray; each must
    // minimise on standby and leave it when shown normal.
    support::TempDriveC drive;
    PbBFeuilleChargee = true;
    Lib_SysTray::forcedTrayAvailability = false;
    for (int tour = 0; tour < 2; ++tour) {
        SCOPED_TRACE(tour);
        mainwindow_test::TestWindow mainForm;
        mainForm.Load();
        mainForm.Show();
        mainForm.MiseEnVeilleForcee();
        EXPECT_TRUE(mainForm.isMinimized());
        mainForm.showNormal();
        QApplication::processEvents();
        EXPECT_FALSE(EnVeille);
    }
    FrmSysTray::release();
}

}  // namespace
