// The about box: version and notice texts, and the system-information program from the registry.
#include "shell/FrmAbout.h"

#include <cstdio>

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/FileVersions.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/Timing.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/process/Process.h"
#include "shell/Frm_Main.h"
#include "shell/Lib_Look.h"

namespace {

// Shown for every way the system-information program can fail to start, under the main window's
// title.
const char* const kUnavailable = "Les informations système ne sont pas disponibles actuellement";

std::string mainTitle() {
    Frm_Main* mainForm = TheFrm_Main();
    // The title is empty when no main window exists.
    return mainForm ? mainForm->Caption() : std::string();
}

int16_t shiftMask(const QKeyEvent& event) {
    const auto m = event.modifiers();
    // Uses VB's Shift argument bits (Shift 1, Ctrl 2, Alt 4), so Ctrl+Alt gives 6.
    return int16_t((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                   (m & Qt::AltModifier ? 4 : 0));
}

}  // namespace

FrmAbout::FrmAbout() : Form("FrmAbout") {
    SetCaption("A propos de Aerolune: Relaytone");
    KeepCaptionWhole();
    auto* disposition = new QVBoxLayout(this);
    // Every text is a word-wrapped label stacked in one vertical layout, in the order the labels
    // are created.
    const auto label = [&](const std::string& textValue) {
        auto* l = new platform::forms::Label(this);
        l->SetCaption(textValue);
        l->setWordWrap(true);
        disposition->addWidget(l);
        return l;
    };
    // The icon is a label carrying the style's standard computer icon at 32 by 32 pixels.
    picIcon = label("");
    picIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    lblTitle = label("Aerolune Relaytone");
    lblVersion = label("");
    // Placeholder; Form_Load sets the full caption with the current year after the dash.
    lblNotice = label("Copyright © Vantremo 2003-");
    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    disposition->addWidget(trait);
    Label1 = label("Vantremo, éditeur de la famille Aerolune.");
    lblDisclaimer = label(
        "Ce logiciel est protégé par les lois sur le droit d'auteur et les traités "
        "internationaux.");
    auto* trait2 = new QFrame(this);
    trait2->setFrameShape(QFrame::HLine);
    disposition->addWidget(trait2);
    cmdOK = new platform::forms::CommandButton(this);
    cmdOK->SetCaption("OK");
    // OK unloads the form as an unload started from code.
    cmdOK->Click = [this] { Unload(platform::forms::vbFormCode); };
    cmdSysInfo = new platform::forms::CommandButton(this);
    cmdSysInfo->SetCaption("&Infos système...");
    cmdSysInfo->Click = [this] { StartSysInfo(); };
    disposition->addWidget(cmdOK);
    disposition->addWidget(cmdSysInfo);
}

void FrmAbout::Form_Load() {
    Lib_Look::LookFenetre(*this);
    // The version and the year are read here, when the form loads, not at construction.
    lblVersion->SetCaption(Lib_Systeme::VersionApplication() + " - Pro");
    lblNotice->SetCaption("Copyright © Vantremo 2003-" +
                          std::to_string(platform::fieldsOf(platform::clock::now()).year));
}

void FrmAbout::keyPressEvent(QKeyEvent* event) {
    // Called on every press and release with the current modifier mask, so the tracked modifier
    // state follows the keyboard.
    Lib_Systeme::TouchesEnfoncees(shiftMask(*event));
    // OK is the box's default and cancel button; Return on the other button presses that one.
    if (event->modifiers() & ~Qt::KeypadModifier) return;
    // Any modifier other than the keypad's stops handling just above, so keypad Enter still counts
    // but Ctrl+Return does nothing.
    if (event->key() == Qt::Key_Escape) {
        cmdOK->click();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        (focusWidget() == cmdSysInfo ? cmdSysInfo : cmdOK)->click();
    }
}
void FrmAbout::keyReleaseEvent(QKeyEvent* event) { Lib_Systeme::TouchesEnfoncees(shiftMask(*event)); }

bool FrmAbout::GetKeyValue(uint32_t root, const std::string& keyName, const std::string& nameText,
                           std::string& valueText) {
    namespace reg = platform::registry;
    uint32_t type = 0, sizeValue = 0;
    std::string data;
    // Reads at most 1024 bytes; on any error the output is emptied and false is returned.
    if (reg::queryValue(root, keyName, nameText, type, data, 1024, sizeValue) != reg::ERROR_SUCCESS) {
        valueText.clear();
        return false;
    }
    // sizeValue is the byte count reported. The data is cut to it, then one trailing NUL is
    // dropped, so a string's terminator does not reach the text.
    data.resize(std::min<size_t>(sizeValue, data.size()));
    if (!data.empty() && data.back() == '\0') data.pop_back();
    if (type == reg::REG_SZ) {
        // String data is converted from code page 1252 to UTF-8.
        valueText = platform::cp1252::toUtf8(data);
    } else if (type == reg::REG_DWORD) {
        valueText = "&h";
        // DWORD bytes are printed last to first: stored bytes 01 00 00 00 give "&h00000001". Any
        // other type leaves valueText as passed and still returns true.
        for (auto octet = data.rbegin(); octet != data.rend(); ++octet) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(*octet));
            valueText += hex;
        }
    }
    return true;
}

void FrmAbout::StartSysInfo() {
    using namespace platform::dialogs;
    const uint32_t hklm = platform::registry::HKEY_LOCAL_MACHINE;
    std::string programme;
    // The program's full path is tried first; failing that, a folder value plus the executable
    // name, which must exist on disk.
    if (!GetKeyValue(hklm, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", programme)) {
        std::string dossier;
        if (!GetKeyValue(hklm, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", dossier) ||
            !Lib_Systeme::File_Exist(dossier + "\\MSINFO32.EXE")) {
            MsgBox(kUnavailable, vbOKOnly, mainTitle());
            return;
        }
        programme = dossier + "\\MSINFO32.EXE";
    }
    // An empty path from the registry and a failed start both end in the same message.
    if (programme.empty() || !platform::process::start({programme, {}, {}}).ok())
        MsgBox(kUnavailable, vbOKOnly, mainTitle());
}
