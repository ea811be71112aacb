// The tray icon, its notifications and the entry into standby.
#include "shell/Lib_SysTray.h"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "foundation/ConversionsVba.h"
#include "platform/forms/WindowFrame.h"
#include "shell/FrmError.h"
#include "shell/FrmSysTray.h"
#include "shell/Frm_Main.h"

namespace Lib_SysTray {
namespace {

// Without a notification area the minimised main window is the way back: its window back on
// the screen, once it was away, leaves standby (after the restore itself is over). Where a
// window manager frames the windows, its state is no guide: a manager may give a maximised
// window its state back as it minimises it; its exposure is. Elsewhere its state is.
class ReturnWithoutTray : public QObject {
public:
    explicit ReturnWithoutTray(QWidget& mainForm) : QObject(&mainForm), mainForm_(mainForm) {
        mainForm.winId();
        window_ = mainForm.windowHandle();
        mainForm.installEventFilter(this);
        window_->installEventFilter(this);
    }
    bool watches(const QWidget& mainForm) const {
        return &mainForm == &mainForm_ && mainForm.windowHandle() == window_;
    }
    // Standby begins: a window already off the screen is away.
    void begin() { away_ = !onScreen(); }
    bool eventFilter(QObject* subject, QEvent* event) override {
        if (!EnVeille || taskbarAvailable()) return false;
        const bool framed = platform::forms::framedByWindowManager();
        if (framed ? subject != window_ || event->type() != QEvent::Expose
                   : subject != &mainForm_ || event->type() != QEvent::WindowStateChange)
            return false;
        if (!onScreen())
            away_ = true;
        else if (std::exchange(away_, false))
            QTimer::singleShot(0, this, [] {
                if (EnVeille) FrmSysTray::get().AfficherFeuille();
            });
        return false;
    }

private:
    bool onScreen() const {
        return platform::forms::framedByWindowManager() ? window_->isExposed() : !mainForm_.isMinimized();
    }
    QWidget& mainForm_;
    QPointer<QWindow> window_;
    bool away_ = false;
};

void watchReturn(QWidget& mainForm) {
    // Goes with the window it watches; a later main window gets its own.
    static QPointer<ReturnWithoutTray> watch;
    if (!watch || !watch->watches(mainForm)) {
        delete watch;
        watch = new ReturnWithoutTray(mainForm);
    }
    watch->begin();
}

QIcon iconOf(QWidget& win) {
    if (!win.windowIcon().isNull()) return win.windowIcon();
    return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}

FrmError*& incidentsWindow() {
    static FrmError* win = nullptr;
    return win;
}

FrmError& frmError() {
    if (!incidentsWindow()) incidentsWindow() = new FrmError;  // made on first use and kept
    return *incidentsWindow();
}

QSystemTrayIcon*& trayIcon() {
    static QSystemTrayIcon* tray = nullptr;
    return tray;
}

}  // namespace

bool taskbarAvailable() {
    return forcedTrayAvailability ? *forcedTrayAvailability : QSystemTrayIcon::isSystemTrayAvailable();
}

int32_t Handle(QWidget& win) { return int32_t(win.winId()); }

QSystemTrayIcon& systemTrayIcon() {
    if (!trayIcon()) {
        trayIcon() = new QSystemTrayIcon;
        QObject::connect(trayIcon(), &QSystemTrayIcon::activated,
                         [](QSystemTrayIcon::ActivationReason r) { WindowProc(r); });
    }
    return *trayIcon();
}

void resetSysTray() {
    delete std::exchange(incidentsWindow(), nullptr);
    delete std::exchange(trayIcon(), nullptr);
    TrayIconData = {};
    Hooked = false;
    HookedWindow = nullptr;
    EnVeille = false;
    stateBeforeStandby = Qt::WindowNoState;
    forcedTrayAvailability.reset();
}

void MiseEnVeille(QWidget& win, bool toHide, const std::string& tip) {
    Hook(win);
    AddIconToTray(win, iconOf(win), tip);
    if (toHide) {
        const bool menuStrip = taskbarAvailable();
        Frm_Main* mainForm = TheFrm_Main();
        if (mainForm) stateBeforeStandby = mainForm->windowState();
        auto& listBox = *FrmSysTray::get().ListeFrm;
        listBox.Clear();
        if (mainForm) listBox.AddItem(std::to_string(Handle(*mainForm)));
        const auto openForms = FrmSysTray::loadedForms();
        for (auto form = openForms.rbegin(); form != openForms.rend(); ++form) {
            if (!(*form)->isVisible()) continue;
            if (*form == mainForm && !menuStrip)
                platform::forms::minimise(*mainForm);
            else
                (*form)->hide();
            listBox.AddItem(std::to_string(Handle(**form)));
        }
        if (mainForm && !menuStrip) {
            if (!mainForm->isVisible()) mainForm->showMinimized();
            watchReturn(*mainForm);
        }
    }
    EnVeille = true;
}

void AddIconToTray(QWidget& win, const QIcon& iconImage, const std::string& tip) {
    TrayIconData.hWnd = Handle(win);
    TrayIconData.uID = iconImage.cacheKey();
    TrayIconData.hIcon = iconImage;
    TrayIconData.szTip = VBA::Left(tip, 63);
    QSystemTrayIcon& tray = systemTrayIcon();
    // Published with the icon: a desktop that draws the icon itself (a StatusNotifier host such
    // as the Xfce panel) shows this menu on the right button and never tells the program of it.
    QMenu* menu = FrmSysTray::get().MnuFlottant;
    if (tray.contextMenu() != menu) tray.setContextMenu(menu);
    tray.setIcon(iconImage);
    tray.setToolTip(QString::fromStdString(TrayIconData.szTip));
    if (taskbarAvailable()) tray.show();
}

void RemoveIconFromTray() { systemTrayIcon().hide(); }

void withdrawMenu(const QMenu& menu) {
    if (trayIcon() && trayIcon()->contextMenu() == &menu) trayIcon()->setContextMenu(nullptr);
}

void Hook(QWidget& win) {
    if (Hooked) return;
    HookedWindow = &win;
    Hooked = true;
}

void UnHook() {
    if (!Hooked) return;
    HookedWindow = nullptr;
    Hooked = false;
}

int32_t WindowProc(QSystemTrayIcon::ActivationReason reason) {
    if (!Hooked || reason != QSystemTrayIcon::Context) return 0;
    FrmSysTray::get().SysTrayMouseEventHandler();
    return -1;
}

void incidentIcon() {
    UnHook();
    RemoveIconFromTray();
    MiseEnVeille(frmError(), false, "Aerolune: Skyplate (Incidents...)");
}

}  // namespace Lib_SysTray
