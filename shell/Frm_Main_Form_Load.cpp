// The start-up sequence: every step in its order, each shown in FrmMsg and logged.
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

#include <QCoreApplication>

#include "engine/FRADx55Drain.h"
#include "engine/Frm_MainBis.h"
#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/ErrorReporter.h"
#include "foundation/ExternalPrograms.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "foundation/Timing.h"
#include "foundation/WindowHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/ScopedFlag.h"
#include "platform/WinPath.h"
#include "platform/process/Executable.h"
#include "platform/process/NamedMutex.h"
#include "platform/process/WindowLookup.h"
#include "shell/AnalyseChaineCommand.h"
#include "shell/FrmMsg.h"
#include "shell/Frm_Main.h"
#include "shell/Lib_Look.h"
#include "shell/Lib_Resize.h"
#include "shell/Lib_Tableur.h"
#include "shell/Lib_Utilisateurs.h"

namespace {

// Name passed as the caller to every log line and helper call made during start-up.
const char* const kCaller = "Frm_Main:Form_Load";

// InStr starts at position 1 and returns a one-based position, or 0 when the text is absent, so
// any positive result means the text was found.
bool containsNoCase(const std::string& textValue, const std::string& sought) {
    return VBA::InStr(1, textValue, sought, true) > 0;
}

// The folders where the program replaces files whole or copies them: settings, configuration,
// log, the global workbook's and the registry's.
std::vector<std::string> writtenFolders() {
    // The settings, log and global workbook folders come first; the configuration and registry
    // folders are appended after them.
    std::vector<std::string> folderList{PbSDossierSettings, PbSDossierLog,
                                        Lib_Tableur::globalWorkbookFolder()};
    // The folder is kept up to and including its last backslash, so "C:\A\site.ini" gives "C:\A\".
    // A path with no backslash adds nothing.
    if (const size_t fin = PbSDossierConfigSite.rfind('\\'); fin != std::string::npos)
        folderList.push_back(PbSDossierConfigSite.substr(0, fin + 1));
    for (const std::string& base : PbSDossierConfigBase) folderList.push_back(base);
    // The folder of the current user's registry hive file is turned into a Windows-style path, so
    // it matches the other entries.
    const std::filesystem::path hive = platform::registry::hiveFile(platform::registry::HKEY_CURRENT_USER);
    folderList.push_back(platform::winpath::fromHost(hive.parent_path()));
    return folderList;
}

}  // namespace

// Does nothing once the start-up message window is closed. processEvents paints the new caption
// before a possibly long step starts. The log line reads the caption back from the label rather
// than using the argument.
void Frm_Main::showStep(const std::string& textValue) {
    if (!PbBFrmMsgDemarrage) return;
    TheFrmMsg().LabelMsgInit_SetCaption(textValue);
    QCoreApplication::processEvents();
    Lib_Public::TraceLog(-1, -1, -1, "----- " + TheFrmMsg().LabelMsgInit->Caption() + " -----");
}

void Frm_Main::Form_Load() {
    using Lib_Public::TraceLog;
    // The start-up flag stays set while this object lives or until one of the two release calls
    // clears it.
    platform::ScopedFlag startup(PbBDemarrageEnCours);
    PbIDefaultNoBase = -1;
    bool abortStartup = false;
    int64_t beginning = 0;
    // What a step leaves the start-up to do.
    enum class StepEnd { Proceed, Halt };
    // The stages run in array order. A Halt from any stage stops the rest.
    const std::function<StepEnd()> stages[] = {
        [this] {
            // Missing components or an earlier abandon unload the window before anything else is
            // created.
            if (!Abandon && !PbBComposantsManquants) return StepEnd::Proceed;
            TraceLog(-1, -1, -1, std::string("Abandon = True |Sub: ") + kCaller);
            Unload(platform::forms::vbFormCode);
            return StepEnd::Halt;
        },
        [this] {
            // The mutex is made before the check for a previous copy. endMode and attente are
            // passed by reference, and a true result lets start-up go on.
            mutex_ = std::make_unique<platform::process::NamedMutex>("Aerolune 3.4");
            bool endMode = true;
            int32_t attente = 5000;
            if (Lib_Public::TesterPrevInstance(endMode, attente)) return StepEnd::Proceed;
            PbBInstancePrecedente = true;
            TraceLog(-1, -1, -1, std::string("Abandon = True |Sub: ") + kCaller);
            Unload(platform::forms::vbFormCode);
            return StepEnd::Halt;
        },
        [this, &beginning] {
            // Published only now, so that the test above never finds this copy; a newer copy's
            // request to quit is an orderly shut-down.
            title_ = std::make_unique<platform::process::TitledWindow>(
                PbSTitreApplication, [this] { Unload(platform::forms::vbAppTaskManager); });
            Frm_MainBis::get().Load();
            // The start of the timing taken here is subtracted in the duration log line of the
            // sixth stage.
            beginning = Lib_Systeme::GetTickCountEx();

            // The arguments after the program name are joined with spaces, so "prog /Veille=True
            // /X" gives "/Veille=True /X". When the trimmed result is empty, the instance number
            // is set to 0.
            PbSLigneCommande = QCoreApplication::arguments().mid(1).join(' ').toStdString();
            if (!VBA::Trim(PbSLigneCommande).empty())
                shell::AnalyseChaineCommand(PbSLigneCommande, shell::siteBaseCount());
            else
                PbINoInstance = 0;
            return StepEnd::Proceed;
        },
        [this, &abortStartup] {
            Lib_Look::InitGeneralLook(-1);

            // Only running out of memory is caught here. InitGeneral can also set abortStartup
            // itself, and either case unloads the window.
            try {
                InitGeneral(abortStartup);
            } catch (const std::bad_alloc&) {
                platform::dialogs::MsgBox("Mémoire insuffisante, programme stoppé",
                                          platform::dialogs::vbCritical, Caption());
                abortStartup = true;
            }
            if (!abortStartup) return StepEnd::Proceed;
            Unload(platform::forms::vbFormCode);
            return StepEnd::Halt;
        },
        [this] {
            // Leftover temporaries are removed before the following steps write into the same
            // folders.
            Lib_Systeme::RemoveLeftoverTemporaries(writtenFolders(), kCaller);

            showStep("Skyplate: Init: Create Object");
            CreationDesObjets();
            showStep("Skyplate: Init: Tableur");
            Lib_Tableur::InitGeneralTableur(true, true);
            showStep("Skyplate: Init: Display");
            windowPlacement();

            // The message window is closed before the main window shows. Clearing the flag also
            // makes any later showStep call do nothing.
            if (PbBFrmMsgDemarrage) {
                TheFrmMsg().Unload();
                PbBFrmMsgDemarrage = false;
            }
            Show(platform::forms::vbModeless);
            QCoreApplication::processEvents();
            return StepEnd::Proceed;
        },
        [this, &startup, &beginning, &abortStartup] {
            PbBFeuilleChargee = true;
            Lib_Public::TraceLogEncadre(
                -1, -1, -1,
                "----- Init: Duration: " + std::to_string(Lib_Systeme::GetTickCountEx() - beginning) + " ms",
                "=", false);

            // The match ignores case and may appear anywhere on the command line, so
            // "/veille=true" also starts the standby timer.
            if (containsNoCase(PbSLigneCommande, "/Veille=True")) {
                MiseEnVeilleDemandee = true;
                TimerVeille.setEnabled(true);
            }
            // A request saved as "form not loaded" is moved to the first zone's incidents check
            // box.
            if (CheckIncidentsFeuilleNonChargee->Value() == platform::forms::vbChecked) {
                CheckIncidentsFeuilleNonChargee->SetValue(platform::forms::vbUnchecked);
                CheckIncidents[0]->SetValue(platform::forms::vbChecked);
            }

            Lib_Resize::ResizeCurrentOngletMain();
            // The second resize runs only when the global workbook import reports that it loaded
            // something.
            if (Lib_Tableur::importGlobalWorkbook()) Lib_Resize::ResizeCurrentOngletMain();
            // The two spreadsheet markers, one at the start and one at the end, surround the
            // handling of data that has not yet been processed.
            TableurInitDemarrage(PbINoBase, "Début Redémarrage");
            Lib_Public::TraceLogEncadre(-1, -1, -1, "Traitement des données non encore traitées: Start", "=",
                                        false);
            Lib_Public::SablierOn(*this);
            processUnprocessedData(abortStartup);
            Lib_Public::TraceLogEncadre(-1, -1, -1, "Traitement des données non encore traitées: End", "=",
                                        false);
            Lib_Public::SablierOff(*this);
            TableurInitDemarrage(PbINoBase, "Fin Redémarrage");
            // The start-up flag is released here, so the launcher check, timer start and user
            // check all run with it cleared.
            startup.release();
            return StepEnd::Proceed;
        },
        [this] {
            const std::string launcherPath = PbSDossierApplication + "AL3_Relaytone_Launcher.exe";
            // A missing launcher is only logged; start-up goes on.
            if (!Lib_Systeme::File_Exist(platform::process::Executable(launcherPath), kCaller, true))
                TraceLog(-1, -1, -1, "Err: Application not found: " + launcherPath, true);

            auto& engine = Frm_MainBis::get();
            // The first non-empty arrival list turns on the timer once, and the loop then stops.
            for (const auto& file : engine.ListeDataArrival) {
                if (file.ListCount() == 0) continue;
                engine.TimerDataArrival.setEnabled(true);
                TraceLog(-1, -1, -1,
                         std::string("UDP: TimerDataArrival.Enabled : ") +
                             (engine.TimerDataArrival.Enabled() ? "True" : "False") +
                             " |Sub: Frm_Main:Form_Load:A");
                break;
            }

            // The user check, and after it the start mail and the standby option, run only when the
            // site requires a user.
            if (!Lib_Utilisateurs::UserObligatoire()) return StepEnd::Proceed;
            // A refused user sets the quit flag. The window is unloaded only if an abandon has not
            // already closed it.
            if (!checkUserAtStartup()) {
                PbBQuitter = true;
                if (!Abandon) Unload(platform::forms::vbFormCode);
                return StepEnd::Halt;
            }
            if (Lib_Email::noticeMailsActive())
                Lib_Email::EnvoiDuMail(0, mailconfig::kSupportAddress, "Relaytone lancé", 0, false, false,
                                       true, false);
            if (neighbours::FrmSetup().CheckMiseEnVeille() == platform::forms::vbChecked)
                MiseEnVeilleForcee();
            return StepEnd::Proceed;
        },
    };
    // Every step lets events run: a close that came meanwhile has already shut the program down,
    // so the start-up stops there.
    for (const auto& stage : stages)
        if (stage() == StepEnd::Halt || Abandon) break;
    // This covers the stages that halted before the sixth stage's release. PbBDemarrageTermine is
    // set even after a Halt.
    startup.release();
    PbBDemarrageTermine = true;
}

void Frm_Main::processUnprocessedData(bool& abortStartup) {
    // The walk does not start when FRADx55 is closed, and a walk already under way is not started
    // a second time.
    if (!PbBFRADx55Ouvert || PbBCheckFRADx55EnCours) return;
    // The flag stays set for the whole walk, so a nested call returns at the check above.
    const platform::ScopedFlag walker(PbBCheckFRADx55EnCours);
    markDrainStart();
    // Stations run from 1 up to PbINbStations. The walk stops as soon as UDPDataArrival sets
    // abortStartup (it is passed by reference) or the program is abandoned.
    for (int16_t station = 1; station <= PbINbStations && !abortStartup && !Abandon; ++station) {
        // Each record leaves its line in the log, as the drain's, before it is deleted and handed on.
        const FRADx55::WalkActions actions{
            [&](const EnregFRADx55& enreg) { FRADx55::logRecord(station, enreg); },
            [&](const EnregFRADx55& enreg) {
                // The record's text is trimmed before the replay test. Only text that needs a
                // replay is handed to UDPDataArrival.
                const std::string textValue = VBA::Trim(FRADx55::Texte(enreg));
                if (FRADx55::needsReplay(textValue))
                    Frm_MainBis::get().UDPDataArrival(station, textValue, true, abortStartup, kCaller);
            }};
        // A log that takes no lines leaves the records for the periodic drain.
        if (FRADx55::StationWalk(PbINoBase, station, kCaller, abortStartup, actions) ==
            FRADx55::WalkEnd::LogRefused)
            return;
    }
}
