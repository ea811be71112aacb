// A settings group that did not reach its file: the log says which keys and why, and so does the
// box while a settings window is on screen.
#include "foundation/DailyLog.h"
#include "foundation/NeighbourServices.h"
#include "platform/Dialogs.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetupPeripherique.h"
#include "settings/IniValues.h"

namespace {

using platform::ini::WriteStatus;

bool refused(WriteStatus status) {
    return status == WriteStatus::InvalidValue || status == WriteStatus::InvalidName;
}

std::string refusalReason(WriteStatus status) {
    return status == WriteStatus::InvalidValue ? "Line break in the value" : "Invalid section or key name";
}

}  // namespace

void FrmSetup::reportWriteFailure(const settings::Writer& writeOut, const std::string& procedure) {
    const std::string& file = writeOut.file();
    std::string keys;
    bool nothingWritten = false;
    for (const settings::Writer::Failure& f : writeOut.failures()) {
        const std::string name = "[" + f.section + "] " + f.key;
        // A failed write has its line from the INI writer already.
        if (refused(f.status)) {
            Lib_Public::TraceLog(
                -1, -1, -1,
                "Err: Settings: Value refused: " + file + " " + name + " |" + refusalReason(f.status));
            nothingWritten = true;
        }
        keys += name + ": " + settings::failureText(f.status) + ".\r\n";
    }
    Lib_Public::TraceLog(-1, -1, -1,
                         "Err: Settings: Unable to write: " + file + " |Sub: FrmSetup:" + procedure);
    if (!Visible() && !(FrmSetupPeripherique::exists() && FrmSetupPeripherique::get().Visible())) return;
    std::string text = "Impossible d'enregistrer les options dans le fichier:\r\n\r\n" + file;
    if (!keys.empty()) text += "\r\n\r\n" + keys;
    if (nothingWritten)
        text += "\r\nRien n'a été enregistré dans ce fichier: corrigez la valeur et enregistrez à nouveau.";
    platform::dialogs::MsgBox(text, platform::dialogs::vbOKOnly | platform::dialogs::vbExclamation,
                              neighbours::Frm_Main().Caption());
}
