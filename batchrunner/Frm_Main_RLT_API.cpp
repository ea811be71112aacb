// The batch runner's window: its controls as designed, its quit question and its unload.
#include "batchrunner/Frm_Main_RLT_API.h"

#include "platform/Dialogs.h"

namespace dlg = platform::dialogs;
using namespace platform::forms;

Frm_Main_RLT_API::Frm_Main_RLT_API() : Form("Frm_Main_RLT_API") {
    SetCaption("Relaytone API");
    ListeBatch = new ListBox(this);
    ListeBatch->Move(120, 120, 6000, 2400);
    CommandQuitter = new CommandButton(this);
    CommandQuitter->SetCaption("Quitter");
    CommandQuitter->Move(4320, 2640, 1800, 480);
    CommandQuitter->Click = [this] { CommandQuitter_Click(); };
    CommandVeille = new CommandButton(this);
    CommandVeille->SetCaption("Mettre en veille");
    CommandVeille->Move(120, 2640, 1800, 480);
    refusalList = new ListBox(this);
    refusalList->Move(120, 3240, 6000, 1440);
    Move(0, 0, 6360, 5160);
    // TimerMain starts enabled and TimerBis disabled, so the folder poll runs first; from then on
    // each timer's handler turns the other one on.
    TimerMain = new Timer(this, "TimerMain", 200, true);
    TimerMain->OnTimer = [this] { TimerMain_Timer(); };
    TimerBis = new Timer(this, "TimerBis", 200, false);
    TimerBis->OnTimer = [this] { TimerBis_Timer(); };
}

bool Frm_Main_RLT_API::Stopping() const { return !Loaded() || dlg::stopBegun(); }

// A Yes sets quitting_ for good, and a later No leaves it set, so once the operator agrees, the
// close box in Form_QueryUnload does not ask again.
bool Frm_Main_RLT_API::AskQuit() {
    if (dlg::MsgBox("Voulez-vous quitter le programme ?", dlg::vbQuestion | dlg::vbYesNo, Caption()) ==
        dlg::vbYes)
        quitting_ = true;
    return quitting_;
}

void Frm_Main_RLT_API::CommandQuitter_Click() {
    // Unloading with vbFormCode means Form_QueryUnload asks nothing more, since it asks only for
    // vbFormControlMenu.
    if (AskQuit()) Unload(vbFormCode);
}

void Frm_Main_RLT_API::Form_QueryUnload(int& cancel, int unloadMode) {
    // Only the user's close box asks; a shut-down or a SIGTERM closes as it is told.
    if (unloadMode == vbFormControlMenu && !quitting_ && !AskQuit()) cancel = 1;
}

void Frm_Main_RLT_API::Form_Unload(int& /*cancel*/) {
    // Both timers go off before Ended runs, so no poll or queue run can fire while the program is
    // ending.
    TimerMain->setEnabled(false);
    TimerBis->setEnabled(false);
    if (Ended) Ended();
}
