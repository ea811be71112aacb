// The real message boxes: icon, buttons, default and result for each style the program uses.
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/forms/QtPresenter.h"
#include "tests/support/TempSite.h"

using namespace platform::forms;
namespace dlg = platform::dialogs;

// The style is a sum of a button group, an icon and a default-button flag; the default is the
// first button unless vbDefaultButton2 picks the second, Retry or No.
TEST(QtMessageBox, StylesGiveIconButtonsAndDefault) {
    const struct {
        int style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {dlg::vbCritical, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {dlg::vbYesNoCancel + dlg::vbQuestion, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes},
        {dlg::vbExclamation + dlg::vbOKCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok},
        {dlg::vbInformation, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
        {dlg::vbAbortRetryIgnore + dlg::vbDefaultButton2, QMessageBox::NoIcon,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry},
        {dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
    };
    for (const auto& c : cases) {
        auto box = buildMessageBox("text", c.style, "Aerolune: Relaytone");
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        EXPECT_EQ(box->standardButtons(), c.buttons) << c.style;
        // Checked first, so a missing default and a missing expected button cannot compare equal
        // as two nulls.
        ASSERT_NE(box->defaultButton(), nullptr) << c.style;
        // defaultButton gives a QPushButton pointer and button gives a QAbstractButton pointer;
        // the cast lets the two be compared.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.defaultButton))
            << c.style;
        EXPECT_EQ(box->windowTitle(), "Aerolune: Relaytone");
    }
}

// The box is never run: clicking a button records it, and resultOf then turns that button into the
// VB answer for the style.
TEST(QtMessageBox, PressedButtonGivesItsResult) {
    const struct {
        int style;
        QMessageBox::StandardButton press;
        int result;
    } cases[] = {
        {dlg::vbYesNoCancel + dlg::vbQuestion, QMessageBox::No, dlg::vbNo},
        {dlg::vbYesNoCancel + dlg::vbQuestion, QMessageBox::Cancel, dlg::vbCancel},
        {dlg::vbAbortRetryIgnore, QMessageBox::Ignore, dlg::vbIgnore},
        {dlg::vbInformation, QMessageBox::Ok, dlg::vbOK},
    };
    for (const auto& c : cases) {
        auto box = buildMessageBox("text", c.style, "T");
        box->button(c.press)->click();
        EXPECT_EQ(resultOf(*box, c.style), c.result) << c.style;
    }
}

class QtPresenterSeam : public support::SiteTest {};

TEST_F(QtPresenterSeam, UnscriptedBoxIsShownAndAnswered) {
    QtPresenter presenter;
    const QObject context;  // the test's timers go with it
    // messageBox blocks in a modal loop, so this zero-delay timer fires inside it, finds the box
    // as the active modal widget and presses No.
    QTimer::singleShot(0, &context, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Voulez-vous quitter le programme ?");
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(presenter.messageBox("Voulez-vous quitter le programme ?", dlg::vbYesNo + dlg::vbQuestion,
                                   "Aerolune: Relaytone"),
              dlg::vbNo);
}

// Each "description|patterns" pair becomes "description (patterns)", with ";" between patterns
// turned into spaces and pairs joined by ";;".
TEST(QtFilters, VbFilterBecomesQtFilter) {
    const struct {
        const char* vb;
        const char* qt;
    } cases[] = {
        // Qt filters by the brackets: a description without its patterns gets them.
        {"Logs|*.log", "Logs (*.log)"},
        {"Textes|*.txt;*.log|Tous|*.*", "Textes (*.txt *.log);;Tous (*.*)"},
        {"Journal (quotidien)|*.log", "Journal (quotidien) (*.log)"},
        {"Log files (*.Log)|*.Log", "Log files (*.Log)"},
        {"Log (*.Log)|*.Log|Tous (*.*)|*.*", "Log (*.Log);;Tous (*.*)"},
        {"", ""},
    };
    // "(quotidien)" is not the pattern list, so the patterns are still added, while "Log files
    // (*.Log)" already ends with its patterns and is left as it is.
    for (const auto& c : cases) EXPECT_EQ(qtFilterOf(c.vb), c.qt) << c.vb;
}

// A full Windows path maps to its host path, a bare name joins the initial folder, and an empty
// name or an unmapped drive such as Q: falls back to the folder.
TEST_F(QtPresenterSeam, TheProposedFileIsTheWindowsPathItselfOrTheNameInTheFolder) {
    const std::string folder = (drive.host("C:\\") / "AudioLog" / "Histo_AL3_Relaytone").string();
    const struct {
        const char* initial;
        const char* file;
        std::string host;
    } cases[] = {
        {"C:\\AudioLog\\Histo_AL3_Relaytone\\", "C:\\AudioLog\\Histo_AL3_Relaytone\\20260110.Log",
         folder + "/20260110.Log"},
        {"C:\\AudioLog\\Histo_AL3_Relaytone\\", "20260110.Log", folder + "/20260110.Log"},
        {"C:\\AudioLog\\Histo_AL3_Relaytone\\", "", folder},
        {"C:\\AudioLog\\Histo_AL3_Relaytone\\", "Q:\\Nulle part\\x.Log", folder},  // Q: is not mapped
    };
    // Both sides are normalized, so a trailing separator on the folder does not make the paths
    // differ.
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::path(proposedFileOf(c.initial, c.file)).lexically_normal(),
                  std::filesystem::path(c.host).lexically_normal())
            << c.file;
}

// The dialog opens on the host folder with the proposed file selected; "*.log" must list
// 20260108.LOG as well as the .Log files and leave out notes.txt.
TEST_F(QtPresenterSeam, TheLogDialogListsTheDaysLogsWhateverTheirCaseAndProposesToday) {
    const std::filesystem::path folder = drive.host("C:\\") / "AudioLog" / "Histo_AL3_Relaytone";
    std::filesystem::create_directories(folder);
    for (const char* name : {"20260109.Log", "20260110.Log", "20260108.LOG", "notes.txt"})
        std::ofstream(folder / name) << "line\n";
    QtPresenter presenter;
    const QObject context;  // the test's timers go with it
    QStringList listed;
    QString filter, proposed;
    QTimer::singleShot(0, &context, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filter = dialog->selectedNameFilter();
        proposed = dialog->selectedFiles().value(0);
        // The folder is read in the background.
        auto* view = dialog->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        QElapsedTimer clockSource;
        clockSource.start();
        // Events are pumped in 20 ms slices until the three logs show, giving up after 5 seconds
        // so a missing row fails the test.
        while (view->model()->rowCount(view->rootIndex()) < 3 && clockSource.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        // Sorted, so the comparison does not hang on the order the dialog lists them in.
        listed.sort();
        // Accepting keeps the proposed file, which comes back as its Windows path.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto picked = presenter.pickOpenFile("", "C:\\AudioLog\\Histo_AL3_Relaytone\\", "Logs|*.log",
                                               "C:\\AudioLog\\Histo_AL3_Relaytone\\20260110.Log");
    EXPECT_EQ(filter, "Logs (*.log)");
    EXPECT_EQ(proposed.toStdString(), (folder / "20260110.Log").string());
    EXPECT_EQ(listed, QStringList({"20260108.LOG", "20260109.Log", "20260110.Log"}));
    EXPECT_EQ(picked, std::optional<std::string>("C:\\AudioLog\\Histo_AL3_Relaytone\\20260110.Log"));
}

// pickFolder opens on the host folder for C:\AL_Data, and a host folder picked there is answered
// as its Windows path.
TEST_F(QtPresenterSeam, FolderPickerSeesTheHostFolderAndAnswersAWindowsPath) {
    std::filesystem::create_directories(drive.host("C:\\") / "AL_Data" / "Base2");
    QtPresenter presenter;
    const QObject context;  // the test's timers go with it
    std::string shownFolder;
    QTimer::singleShot(0, &context, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownFolder = dialog->directory().absolutePath().toStdString();
        dialog->selectFile(QString::fromStdString((drive.host("C:\\") / "AL_Data" / "Base2").string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto picked = presenter.pickFolder("", "C:\\AL_Data");
    EXPECT_EQ(shownFolder, (drive.host("C:\\") / "AL_Data").string());
    EXPECT_EQ(picked, std::optional<std::string>("C:\\AL_Data\\Base2"));

    // Closing the dialog without accepting gives no value.
    QTimer::singleShot(0, &context, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(presenter.pickFolder("", "C:\\AL_Data").has_value());
}

// A stop closes every box on screen, the inner one first; each call returns its default, not
// the escape button a plain close would press.
TEST_F(QtPresenterSeam, ClosingTheOpenBoxesGivesEachItsDefaultAnswer) {
    // The outer messageBox's loop opens an inputBox; the inner timer then runs inside the
    // inputBox's own loop and closes both.
    QtPresenter presenter;
    const QObject context;  // the test's timers go with it
    // The sentinel shows whether inputBox returned: it is replaced only once the inner call comes
    // back.
    std::optional<std::string> inner = "not returned";
    QString innerTitle;
    QTimer::singleShot(0, &context, [&] {
        QTimer::singleShot(0, &context, [&] {
            innerTitle = QApplication::activeModalWidget()->windowTitle();
            presenter.closeOpenBoxes();
        });
        inner = presenter.inputBox("Nom du fichier", "Inner", "proposé");
    });
    // vbDefaultButton2 makes No the default, so the outer call answers vbNo, not the Cancel an
    // escape would give.
    EXPECT_EQ(presenter.messageBox("Encore ?", dlg::vbYesNoCancel + dlg::vbDefaultButton2, "Outer"),
              dlg::vbNo);
    EXPECT_EQ(innerTitle, "Inner");
    EXPECT_FALSE(inner.has_value());

    // Those boxes are gone from its list: a later box waits for its own answer.
    presenter.closeOpenBoxes();
    // After a second closeOpenBoxes with nothing open, a new box still waits for its own answer
    // and returns the Cancel pressed here.
    QTimer::singleShot(0, &context, [] {
        qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(presenter.messageBox("Encore ?", dlg::vbYesNoCancel, "T"), dlg::vbCancel);
}
