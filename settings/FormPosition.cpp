// Window positions of the settings windows, in twips.
#include "settings/FormPosition.h"

#include <QGuiApplication>
#include <QScreen>

namespace settings {

int16_t FormPosition::WindowStateOf(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized) return 1;
    if (states & Qt::WindowMaximized) return 2;
    return 0;
}

int16_t FormPosition::WindowState() const { return WindowStateOf(form_.windowState()); }

double FormPosition::ScreenHeight() const {
    const QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() * double(platform::forms::kTwipsPerPixel) : 0;
}

void restorePosition(platform::forms::Form& form) {
    FormPosition position(form);
    Lib_Public::PositionFeuille(position);
}

void savePosition(platform::forms::Form& form) {
    // A window never shown this run has no place of its own: a stored one stays, and none is
    // made up, so that a page never opened still opens beside Options at the next start.
    if (!form.ShownOnce()) return;
    const FormPosition position(form);
    Lib_Public::PositionFeuilleSauvegarde(position);
}

bool hasStoredPosition(const platform::forms::Form& form) {
    const std::string file = Lib_Public::NomFichierSettings("_Positions", ".Ini");
    return !Lib_Systeme::LectureIni(file, "FrmPos", form.Name() + "_Left", "").empty() ||
           !Lib_Systeme::LectureIni(file, "FrmPos", form.Name() + "_Top", "").empty();
}

}  // namespace settings
