// AL3_Relaytone_Launcher: no window and no display needed, unless "/Test" asks to show the command.
#include <memory>
#include <string>

#include <QApplication>
#include <QCoreApplication>

#include "launcher/Frm_Main_Launch.h"
#include "platform/NumericLocale.h"
#include "platform/forms/DesktopSession.h"
#include "platform/forms/QtPresenter.h"
#include "platform/process/RuntimeFolder.h"

int main(int argc, char** argv) {
    std::string commandLine;
    // The arguments are rejoined with single blanks, so an argument that holds blanks loses its
    // boundary here.
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    // This runs before any Qt application object exists.
    platform::process::settleRuntimeDirectory();
    Frm_Main_Launch form(commandLine);
    std::unique_ptr<QCoreApplication> app;
    // Only "/Test" needs a widget application and a display; otherwise a core application runs
    // without either.
    if (form.Holds("/Test")) {
        app = std::make_unique<QApplication>(argc, argv);
        platform::forms::installQtPresenter();
        platform::forms::stayOutOfSessionRestore();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // This comes after the application is made, because on Unix Qt sets the locale from the
    // environment when it is constructed.
    platform::keepNumbersInC();
    form.Form_Load();
    form.Form_Unload();
    // The exit status is 0 whatever the form did.
    return 0;
}
