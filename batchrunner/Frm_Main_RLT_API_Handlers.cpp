// The two timers that hand over to each other: the folder poll and the run of its queue.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "batchrunner/BatchFolder.h"
#include "batchrunner/Frm_Main_RLT_API.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/process/Process.h"

namespace dlg = platform::dialogs;
namespace proc = platform::process;

namespace {

void say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", Frm_Main_RLT_API::AppTitle, line.c_str());
}

}  // namespace

void Frm_Main_RLT_API::TimerMain_Timer() {
    if (Stopping()) return;
    proc::reapFinished();  // the batch files started in the cycle before
    const BatchFolder::Listing listing = BatchFolder::MatchingFiles();
    SayRefusals(listing.refusals);
    queuedStamps_.clear();
    for (const BatchFolder::Found& file : steadyFiles_.steady(listing.files, platform::clock::tick64())) {
        ListeBatch->AddItem(file.path);
        queuedStamps_[file.path] = file.stamp;
    }
    TimerBis->setEnabled(ListeBatch->ListCount() > 0);
    TimerMain->setEnabled(!TimerBis->Enabled());
}

// A file that stays refused is said once, not at every poll; said again once it has left and
// come back, or is refused for another reason. The window's list shows only what is still
// refused: the line of a file gone (or no longer refused) leaves it.
void Frm_Main_RLT_API::SayRefusals(const std::vector<std::string>& refusals) {
    std::set<std::string> current(refusals.begin(), refusals.end());
    for (int i = refusalList->ListCount() - 1; i >= 0; --i)
        if (!current.contains(refusalList->List(i))) refusalList->RemoveItem(i);
    for (const std::string& line : current) {
        if (refused_.contains(line)) continue;
        say(line);
        if (refusalList->ListCount() >= kShownRefusals) refusalList->RemoveItem(0);
        refusalList->AddItem(line);
    }
    refused_ = std::move(current);
}

void Frm_Main_RLT_API::TimerBis_Timer() {
    while (ListeBatch->ListCount() > 0 && !Stopping()) {
        const std::string path = ListeBatch->List(0);
        ListeBatch->RemoveItem(0);
        RunBatch(path);
    }
    if (Stopping()) return;  // stopped while a box was open: nothing runs any more
    TimerBis->setEnabled(false);
    TimerMain->setEnabled(true);
}

void Frm_Main_RLT_API::RunBatch(const std::string& path) {
    dlg::MsgBox("FichierBatch: Avant: " + path, dlg::vbOKOnly, AppTitle);
    // The box's OK is the operator's go-ahead; a stop that closed it is none.
    if (Stopping()) return;
    const proc::Started started = BatchFolder::Start({path, queuedStamps_[path]});
    QCoreApplication::processEvents();
    if (!started.ok()) {
        // Gone or changed since the poll, or unreadable: said once, and the queue goes on.
        const std::string report = "FichierBatch: Erreur: " + path + " (" + started.reason + ")";
        say(report);
        dlg::MsgBox(report, dlg::vbOKOnly | dlg::vbCritical, AppTitle);
        return;
    }
    dlg::MsgBox("FichierBatch: Après: " + path, dlg::vbOKOnly, AppTitle);
    QCoreApplication::processEvents();
}
