// Message boxes and file dialogs on screen, for the runs that no script answers.
#include "platform/forms/QtPresenter.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

#include "platform/WinPath.h"
#include "platform/forms/QtTranslations.h"
#include "platform/forms/ScreenRoom.h"

namespace platform::forms {
namespace dlg = platform::dialogs;
namespace {

// The six button sets, listed in the order of the style's low three bits: a style of 4 picks
// {vbYes, vbNo}. Each set's order is also the order in which resultOf tries the buttons.
const std::vector<std::vector<int>>& buttonSets() {
    static const std::vector<std::vector<int>> sets = {{dlg::vbOK},
                                                       {dlg::vbOK, dlg::vbCancel},
                                                       {dlg::vbAbort, dlg::vbRetry, dlg::vbIgnore},
                                                       {dlg::vbYes, dlg::vbNo, dlg::vbCancel},
                                                       {dlg::vbYes, dlg::vbNo},
                                                       {dlg::vbRetry, dlg::vbCancel}};
    return sets;
}

// Only the low three bits of the style choose the set, and the result is clamped to 0..5, so the
// values 6 and 7 fall back to the last set (Retry, Cancel). A style of 35 keeps 3 and gets Yes,
// No, Cancel.
const std::vector<int>& buttonsOf(int style) { return buttonSets()[size_t(std::clamp(style & 7, 0, 5))]; }

// An unknown result code gives NoButton, which matches none of the box's buttons.
QMessageBox::StandardButton standardOf(int result) {
    switch (result) {
        case dlg::vbOK:
            return QMessageBox::Ok;
        case dlg::vbCancel:
            return QMessageBox::Cancel;
        case dlg::vbAbort:
            return QMessageBox::Abort;
        case dlg::vbRetry:
            return QMessageBox::Retry;
        case dlg::vbIgnore:
            return QMessageBox::Ignore;
        case dlg::vbYes:
            return QMessageBox::Yes;
        case dlg::vbNo:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

// The style is masked so that only its icon bits are compared; the button and default bits never
// change the icon, and a value that is none of the four gives no icon.
QMessageBox::Icon iconOf(int style) {
    switch (style & 0x70) {
        case dlg::vbCritical:
            return QMessageBox::Critical;
        case dlg::vbQuestion:
            return QMessageBox::Question;
        case dlg::vbExclamation:
            return QMessageBox::Warning;
        case dlg::vbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// An empty Windows folder stays empty and is not translated to a host path.
QString hostFolder(const std::string& windowsFolder) {
    if (windowsFolder.empty()) return {};
    return QString::fromStdString(platform::winpath::toHost(windowsFolder).string());
}

// An empty host path, which is what a dialog with nothing selected gives, becomes nullopt; any
// other path is translated back to Windows form.
std::optional<std::string> windowsPathOf(const QString& hostPath) {
    if (hostPath.isEmpty()) return std::nullopt;
    return platform::winpath::fromHost(hostPath.toStdString());
}

}  // namespace

// The box is built on the heap and returned unshown, so that runModal can run it and resultOf can
// read it afterwards. Its parent is whatever window is active, which may be none.
std::unique_ptr<QMessageBox> buildMessageBox(const std::string& text, int style, const std::string& title) {
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(QString::fromStdString(title));
    box->setText(QString::fromStdString(text));
    box->setIcon(iconOf(style));
    QMessageBox::StandardButtons buttons;
    // The Qt buttons of the chosen set are OR-ed together, so the box shows exactly that set.
    for (int result : buttonsOf(style)) buttons |= standardOf(result);
    box->setStandardButtons(buttons);
    box->setDefaultButton(standardOf(dlg::defaultResult(style)));
    // Escape answers Cancel where there is one, the only button of an OK box otherwise.
    const auto& set = buttonsOf(style);
    if (std::find(set.begin(), set.end(), int(dlg::vbCancel)) != set.end())
        box->setEscapeButton(QMessageBox::Cancel);
    else if (set.size() == 1)
        box->setEscapeButton(standardOf(set.front()));
    return box;
}

// The clicked Qt button is mapped back to a VB result by comparing it with the box's button for
// each member of the set. When nothing was clicked, the style's default result answers.
int resultOf(const QMessageBox& box, int style) {
    if (const QAbstractButton* clicked = box.clickedButton()) {
        for (int result : buttonsOf(style))
            if (box.button(standardOf(result)) == clicked) return result;
    }
    return dlg::defaultResult(style);
}

// Turns VB's "description|pattern|description|pattern" into Qt's ";;"-separated filters. For
// "Logs|*.log;*.txt|All|*.*" the parts are [Logs, *.log;*.txt, All, *.*], and the result is "Logs
// (*.log *.txt);;All (*.*)".
std::string qtFilterOf(const std::string& vbFilter) {
    std::vector<std::string> parts;
    // Splitting keeps empty parts. An empty filter gives one empty part, so the result is an empty
    // string.
    for (size_t start = 0;;) {
        const size_t bar = vbFilter.find('|', start);
        parts.push_back(vbFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string out;
    // The loop steps over description/pattern pairs; a trailing description without a pattern is
    // copied as it stands.
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string description = parts[i];
        // Qt filters by the patterns in the description's closing brackets; VB keeps them apart.
        if (i + 1 < parts.size() && description.find(parts[i + 1]) == std::string::npos) {
            std::string patterns = parts[i + 1];
            std::replace(patterns.begin(), patterns.end(), ';', ' ');
            description += " (" + patterns + ")";
        }
        if (i > 0) out += ";;";
        out += description;
    }
    return out;
}

// The program's questions come above its own stay-on-top windows, never under them.
void keepAboveTopmostWindows(QDialog& dialog) {
    // Only visible top-level windows count. The first one found with the stay-on-top hint makes
    // the dialog stay on top too; the flag is set before exec shows it.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &dialog || !window->isVisible()) continue;
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
    }
}

// The dialog is listed in shown_ only while exec runs, so that closeOpenBoxes can reach it. Forget
// erases the entry on every way out, exceptions included. Returns false when closeOpenBoxes ended
// the dialog rather than the user.
bool QtPresenter::runModal(QDialog& dialog) {
    keepAboveTopmostWindows(dialog);
    // std::list keeps this iterator valid while nested dialogs add and remove their own entries
    // during exec.
    const auto entry = shown_.insert(shown_.end(), Shown{&dialog});
    struct Forget {
        std::list<Shown>& shown;
        std::list<Shown>::iterator entry;
        ~Forget() { shown.erase(entry); }
    } forget{shown_, entry};
    dialog.exec();
    // The flag is read before Forget's destructor erases the entry.
    return !entry->closedByStop;
}

void QtPresenter::closeOpenBoxes() {
    // Dialogs are closed newest first, so the innermost nested one ends before those under it.
    // Each entry is flagged before done(), so its runModal reports a stop.
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        it->closedByStop = true;
        if (it->dialog) it->dialog->done(QDialog::Rejected);
    }
}

// The start path for the open dialog is either the folder alone, a whole Windows path translated,
// or a bare name joined to the folder. For example, "C:\logs\a.log" is translated whole, while
// "a.log" with folder "C:\logs" becomes the host folder plus "/a.log".
std::string proposedFileOf(const std::string& initialFolder, const std::string& fileName) {
    if (fileName.empty()) return hostFolder(initialFolder).toStdString();
    // A Windows path names the file whole; a bare name lies in the initial folder.
    const QString folder = hostFolder(initialFolder);
    if (fileName.find_first_of("\\:") != std::string::npos) {
        const std::filesystem::path host = platform::winpath::toHost(fileName);
        return host.empty() ? folder.toStdString() : host.string();  // a drive that is not mapped
    }
    // When there is no folder, a bare name stays relative as given.
    return folder.isEmpty() ? fileName : (folder + "/" + QString::fromStdString(fileName)).toStdString();
}

int QtPresenter::messageBox(const std::string& text, int style, const std::string& title) {
    auto box = buildMessageBox(text, style, title);
    // A box closed by closeOpenBoxes answers with the style's default result instead of a click.
    if (!runModal(*box)) return dlg::defaultResult(style);
    return resultOf(*box, style);
}

std::optional<std::string> QtPresenter::inputBox(const std::string& prompt, const std::string& title,
                                                 const std::string& defaultText) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setTextValue(QString::fromStdString(defaultText));
    // A stop and a user's Cancel both give nullopt, so the caller cannot tell them apart.
    if (!runModal(dialog) || dialog.result() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::string> QtPresenter::pickFolder(const std::string& title,
                                                   const std::string& initialFolder) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title),
                       hostFolder(initialFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The dialog is sized and placed before runModal runs it.
    fitToScreen(dialog, dialog.parentWidget());
    if (!runModal(dialog) || dialog.result() != QDialog::Accepted) return std::nullopt;
    // value(0) gives an empty string when nothing is selected, which windowsPathOf turns into
    // nullopt.
    return windowsPathOf(dialog.selectedFiles().value(0));
}

std::optional<std::string> QtPresenter::pickOpenFile(const std::string& title,
                                                     const std::string& initialFolder,
                                                     const std::string& filter, const std::string& fileName) {
    // Qt's own dialog: its filters match names without regard to case, as Windows does ("*.log"
    // lists the day's ".Log" files); a desktop's native one may not. A proposed file opens its
    // folder with the file selected.
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title),
                       QString::fromStdString(proposedFileOf(initialFolder, fileName)),
                       QString::fromStdString(qtFilterOf(filter)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Its own size (one a former run left in Qt's settings included) runs off a scaled screen.
    fitToScreen(dialog, dialog.parentWidget());
    if (!runModal(dialog) || dialog.result() != QDialog::Accepted) return std::nullopt;
    return windowsPathOf(dialog.selectedFiles().value(0));
}

// Translations are installed before the presenter is registered. The static presenter lives until
// the program ends, so the pointer handed to setPresenter stays valid; calling this again
// registers the same object.
void installQtPresenter() {
    installQtTranslations();
    static QtPresenter presenter;
    platform::dialogs::setPresenter(&presenter);
}

}  // namespace platform::forms
