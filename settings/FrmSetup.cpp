// The settings window: its load in fourteen steps, the save cycle, hiding and the unload question.
#include "settings/FrmSetup.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/DailyLog.h"
#include "foundation/FileVersions.h"
#include "foundation/LogBuffers.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "foundation/SystemQueries.h"
#include "foundation/WindowHelpers.h"
#include "platform/Dialogs.h"
#include "platform/LogText.h"
#include "platform/ScopedFlag.h"
#include "platform/forms/WindowFrame.h"
#include "settings/ErrorTrap.h"
#include "settings/FormPosition.h"
#include "settings/FrmSetupDivers.h"
#include "settings/FrmSetupPeripherique.h"
#include "settings/FrmSetupSon.h"
#include "settings/SettingsFlags.h"
#include "settings/SettingsServices.h"

using platform::forms::CommandButton;

namespace {

const std::string kForm = "FrmSetup";
constexpr double kHeightTwips = 10050;

}  // namespace

FrmSetup::FrmSetup() : Form("FrmSetup") {
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    MnuMain = menus->addMenu("Menu");
    MnuMainSave = MnuMain->addAction("Enregistrer");
    MnuMainSep40 = MnuMain->addSeparator();
    MnuMainFermer = MnuMain->addAction("Fermer");
    QObject::connect(MnuMainSave, &QAction::triggered, [this] { MnuMainSave_Click(); });
    QObject::connect(MnuMainFermer, &QAction::triggered, [this] { MnuFermer_Click(); });

    // The pages are windows of their own; these open the two the user edits.
    CommandDevices = new CommandButton(this);
    CommandDevices->SetCaption("Périphériques");
    CommandDevices->Click = [this] { showPage(FrmSetupPeripherique::get()); };
    CommandMisc = new CommandButton(this);
    CommandMisc->SetCaption("Divers");
    CommandMisc->Click = [this] { showPage(FrmSetupDivers::get()); };
    // The buttons keep to the left edge: a page too wide to open beside this window opens over
    // its right part, clear of them.
    layout->addWidget(CommandDevices, 0, Qt::AlignLeft);
    layout->addWidget(CommandMisc, 0, Qt::AlignLeft);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    CommandSave = new CommandButton(this);
    CommandSave->SetCaption("Enregistrer");
    CommandSave->Click = [this] { CommandSave_Click(); };
    CommandFermer = new CommandButton(this);
    CommandFermer->SetCaption("Fermer");
    CommandFermer->Click = [this] { CommandFermer_Click(); };
    buttons->addWidget(CommandSave);
    buttons->addWidget(CommandFermer);
    buttons->addStretch();
    layout->addLayout(buttons);
}

FrmSetup::~FrmSetup() { settings::unregisterServices(); }

logbuffers::LogList& FrmSetup::ListeLog() { return logbuffers::fileBuffer(); }

void FrmSetup::showPage(platform::forms::Form& page) {
    if (!page.ShownOnce()) {
        sizeToContent(page);
        if (!settings::hasStoredPosition(page)) placeBeside(page);
    }
    page.Show(platform::forms::vbModeless, this);
    // A window manager that lifts Options with the page it raises (xfwm4) leaves the other pages
    // under Options: they are raised again, this page last.
    for (platform::forms::Form* other : shownPages())
        if (other != &page) other->raise();
    page.raise();
}

std::vector<platform::forms::Form*> FrmSetup::shownPages() {
    std::vector<platform::forms::Form*> pages;
    const auto add = [&](auto& page) {
        if (page.isVisible()) pages.push_back(&page);
    };
    if (FrmSetupPeripherique::exists()) add(FrmSetupPeripherique::get());
    if (FrmSetupDivers::exists()) add(FrmSetupDivers::get());
    if (FrmSetupSon::exists()) add(FrmSetupSon::get());
    return pages;
}

const QScreen* FrmSetup::ownScreen() const {
    // The screen that holds this window, not the primary one: with two monitors a page opens on
    // the same one.
    if (const auto own = platform::forms::realFrame(*this))
        if (const QScreen* holding = QGuiApplication::screenAt(own->center())) return holding;
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

void FrmSetup::sizeToContent(platform::forms::Form& page) {
    const auto own = platform::forms::realFrame(*this);
    const auto client = platform::forms::realClient(*this);
    const QScreen* display = ownScreen();
    if (!display) return;
    // Its frame adds what this one's adds.
    const QSize frame = own && client ? own->size() - client->size() : QSize();
    const QSize room = (display->availableGeometry().size() - frame).expandedTo(page.minimumSizeHint());
    page.resize(page.sizeHint().boundedTo(room));
}

void FrmSetup::placeBeside(platform::forms::Form& page) {
    // A page the operator never placed opens clear of this window's buttons, top edges level:
    // right of the window, else left of it, else over its part right of the buttons, narrowed
    // to it when wider (its content scrolls); held to the screen.
    const auto own = platform::forms::realFrame(*this);
    const auto client = platform::forms::realClient(*this);
    const QScreen* display = ownScreen();
    if (!own || !client || !display) return;
    const QRect area = display->availableGeometry();
    // A window never sized takes its layout's size when first shown; its frame adds what this
    // one's adds.
    const QSize inside = page.testAttribute(Qt::WA_Resized) ? page.size() : page.sizeHint();
    const int frameWidth = own->width() - client->width();
    int width = inside.width() + frameWidth;
    int buttonsRight = 0;
    for (const QWidget* button : {CommandDevices, CommandMisc, CommandSave, CommandFermer})
        buttonsRight = std::max(buttonsRight, button->mapTo(this, QPoint(button->width(), 0)).x());
    const auto fits = [&](int left) { return left >= area.left() && left + width <= area.right() + 1; };
    int left = client->left() + buttonsRight + 1;
    if (fits(own->right() + 1)) {
        left = own->right() + 1;
    } else if (fits(own->left() - width)) {
        left = own->left() - width;
    } else {
        const int room = area.right() + 1 - left;
        if (width > room) {
            const int narrowed = std::max(room - frameWidth, page.minimumSizeHint().width());
            page.resize(narrowed, inside.height());
            width = narrowed + frameWidth;
        }
        left = std::max(area.left(), std::min(left, area.right() + 1 - width));
    }
    page.SetLeft(double(left) * platform::forms::kTwipsPerPixel);
    page.SetTop(double(own->top()) * platform::forms::kTwipsPerPixel);
}

void FrmSetup::StartupStep(const std::string& text, bool logged) {
    if (!PbBFrmMsgDemarrage) return;
    neighbours::Frm_Main().FrmMsg().LabelMsgInit_SetCaption(text);
    QCoreApplication::processEvents();
    if (logged) Lib_Public::TraceLog(-1, -1, -1, "----- " + text + " -----");
}

void FrmSetup::Form_Load() {
    const std::string caller = kForm + ":" + "Form_Load";
    settings::registerServices();
    settings::onError(caller, [this] {
        SetCaption("Options: Aerolune: Relaytone - " + Lib_Systeme::VersionApplication());
        KeepCaptionWhole();
    });
    const platform::ScopedFlag loading(FrmSetupEnChargement);
    settings::onError(caller, [this] {
        neighbours::Frm_Main().LookFenetre(*this);
        settings::restorePosition(*this);
    });
    struct Step {
        const char* textValue;
        bool logged;
        std::function<void()> action;
    };
    const Step stages[] = {
        {"Skyplate: Setup: Init: General", false, [this] { InitGeneral(); }},
        {"Skyplate: Setup: Init: Settings", false,
         [this, &caller] {
             // The pages load at their first access, in this order, before their boxes are given
             // the stored values.
             FrmSetupSon::get();
             FrmSetupDivers::get();
             InitSettings();
             settings::onError(caller, [] { FrmSetupPeripherique::get(); });
         }},
        {"Skyplate: Setup: Init: SettingsPeripherique", false, [this] { InitSettingsPeripheriques(); }},
        {"Skyplate: Setup: Init: SettingsConvert", false, [this] { InitSettingsConvert(); }},
        {"Skyplate: Setup: Init: RegisterConvert", false, [this] { InitRegisterConvert(); }},
        {"Skyplate: Setup: Init: HostName", true,
         [this, &caller] {
             settings::onError(caller, [this] {
                 auto& page = FrmSetupPeripherique::get();
                 page.TexteComputerNameAdresse[0]->SetText(Lib_Systeme::ComputerName());
                 page.TexteComputerNameAdresse[1]->SetText(Lib_Systeme::GetHostName());
                 repairReceptionAddresses();
             });
         }},
    };
    // Every step lets events run (the sound card's start waits): a close that came meanwhile has
    // already shut the program down, so the load stops there, binding and logging nothing more.
    for (const Step& stage : stages) {
        if (Abandon) break;
        StartupStep(stage.textValue, stage.logged);
        stage.action();
    }
    if (!Abandon) {
        StartupStep("Skyplate: Setup: End", true);
        PbBFrmSetupChargee = true;
    }
}

void FrmSetup::repairReceptionAddresses() {
    auto& page = FrmSetupPeripherique::get();
    const std::string hostName = page.TexteComputerNameAdresse[1]->Text();
    std::vector<platform::forms::TextBox*> toRepair;
    for (auto* box : page.TexteUDPIPSource) {
        const std::string ip = box->Text();
        if (ip.find_first_not_of(' ') == std::string::npos || ip == "0.0.0.0") toRepair.push_back(box);
    }
    // Without a host address, or with the loopback one that a host without network resolves
    // to, a repaired row would look bound and hear nothing, and be stored so at the next save.
    if (hostName.empty() || QHostAddress(QString::fromStdString(hostName)).isLoopback()) {
        if (!toRepair.empty())
            Lib_Public::TraceLog(
                -1, -1, -1,
                "Warning: UDP: No usable host address (" + platform::logtext::visible(hostName) +
                    "): receive addresses kept as stored |Sub: " + kForm + ":" + "Form_Load");
        return;
    }
    for (auto* box : toRepair) box->SetText(hostName);
    page.attachPendingLines();
}

void FrmSetup::Form_QueryUnload(int& cancel, int unloadMode) {
    if (unloadMode != platform::forms::vbFormControlMenu) return;
    Hide();
    cancel = 1;
}

void FrmSetup::Form_Resize() {
    if (isMinimized() || isMaximized()) return;
    // Its height, held to the screen's free area with its frame: on a small or scaled screen the
    // layout gives up empty room, never the buttons.
    int heightValue = platform::forms::pixelsOfTwips(kHeightTwips);
    const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (display) {
        const auto frame = platform::forms::realFrame(*this);
        const auto client = platform::forms::realClient(*this);
        // While the server has no answer, what Qt last heard of the frame.
        const int frameHeight =
            frame && client ? frame->height() - client->height() : frameGeometry().height() - height();
        heightValue = std::max(std::min(heightValue, display->availableGeometry().height() - frameHeight),
                               minimumSizeHint().height());
    }
    if (height() != heightValue) resize(width(), heightValue);
}

void FrmSetup::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    settings::onError(kForm + ":" + "Form_Resize", [this] { Form_Resize(); });
}

void FrmSetup::Enregistrer() {
    // The hourglass is the main window's only, so a failure box keeps the normal pointer; it
    // goes whatever way the save ends.
    class Hourglass {
    public:
        Hourglass() : window_(neighbours::Frm_Main().MainWindow()) {
            // Pending events run once, with the hourglass when there is a main window.
            if (window_)
                Lib_Public::SablierOn(*window_);
            else
                QCoreApplication::processEvents();
        }
        ~Hourglass() {
            if (window_) Lib_Public::SablierOff(*window_);
        }

    private:
        platform::Window* window_;
    } busyCursor;
    if (OptionsModifiees) SaveSettings();
    if (OptionsPeripheriquesModifiees) SaveSettingsPeripheriques();
    if (OptionsConvertModifiees) SaveSettingsConvert();
}

void FrmSetup::CommandSave_Click() {
    settings::onError(kForm + ":" + "CommandSave_Click", [this] { Enregistrer(); });
}

void FrmSetup::MnuMainSave_Click() {
    settings::onError(kForm + ":" + "MnuMainSave_Click", [this] { Enregistrer(); });
}

void FrmSetup::CommandFermer_Click() { Hide(); }

void FrmSetup::MnuFermer_Click() { Hide(); }

void FrmSetup::Form_Unload(int& cancel) {
    if (cancel != 0) return;
    settings::onError(kForm + ":" + "Form_Unload", [this] {
        settings::savePosition(*this);
        if (OptionsModifiees || OptionsPeripheriquesModifiees || OptionsConvertModifiees) {
            const bool enregistrer =
                PbBRelanceForcee ||
                platform::dialogs::MsgBox("Voulez-vous enregistrer les options ?",
                                          platform::dialogs::vbYesNo | platform::dialogs::vbQuestion,
                                          Caption(), platform::dialogs::vbNo) == platform::dialogs::vbYes;
            if (enregistrer) Enregistrer();
        }
    });
    OptionsModifiees = false;
    OptionsPeripheriquesModifiees = false;
    OptionsConvertModifiees = false;
    PbBFrmSetupChargee = false;
    settings::unregisterServices();
}
