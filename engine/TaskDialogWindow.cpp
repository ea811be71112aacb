// Builds the task dialog's window from the control's properties; its clicks go to the control.
#include "engine/TaskDialogWindow.h"

#include <algorithm>
#include <vector>

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/TaskDialog.h"
#include "platform/forms/ScreenRoom.h"

namespace engine {
namespace {

// Converts the engine's std::string texts, including the accented captions below, to the QString
// Qt widgets take.
QString qt(const std::string& text) { return QString::fromStdString(text); }

// A caller's own button with this id supplies the caption first, so an added button can relabel a
// common id; otherwise the common ids get fixed French captions and any other id shows as its
// number, e.g. 101 gives "101".
QString captionOf(int32_t id, const TaskDialogContent& content) {
    for (const TaskDialogButton& button : content.Buttons)
        if (button.id == id) return qt(button.caption);
    switch (id) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Annuler";
        case IDRETRY:
            return "Réessayer";
        case IDYES:
            return "Oui";
        case IDNO:
            return "Non";
        case IDCLOSE:
            return "Fermer";
        default:
            return QString::number(id);
    }
}

// Empty text adds nothing, so an absent part leaves no gap; large multiplies the label's point
// size by 1.3, as for the main instruction.
void addText(QVBoxLayout& layout, const std::string& text, bool large = false) {
    if (text.empty()) return;
    auto* label = new QLabel(qt(text));
    label->setWordWrap(true);
    if (large) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        label->setFont(font);
    }
    layout.addWidget(label);
}

// As many buttons a row as the width takes, all the widest one's width, in the order given.
QGridLayout* buttonRows(const std::vector<QPushButton*>& buttons, int width) {
    auto* rows = new QGridLayout;
    int widest = 1;
    for (const QPushButton* button : buttons) widest = std::max(widest, button->sizeHint().width());
    const int spacing = std::max(rows->spacing(), 6);
    // Each column takes one widest button plus spacing: with width 500, widest 80 and spacing 6,
    // (500 + 6) / (80 + 6) gives 5 per row, and the floor of 1 keeps a too-narrow width from
    // leaving buttons without a column.
    const int perRow = std::max(1, (width + spacing) / (widest + spacing));
    // Button i goes to row i / perRow and column i % perRow, so rows fill left to right in the
    // order given.
    for (size_t i = 0; i < buttons.size(); ++i) rows->addWidget(buttons[i], int(i) / perRow, int(i) % perRow);
    return rows;
}

}  // namespace

TaskDialogWindow::TaskDialogWindow(TaskDialogControl& control, const TaskDialogContent& content,
                                   QWidget* owner)
    : QDialog(owner), control_(control), content_(content) {
    setWindowTitle(qt(content.WindowTitle));
    // Nothing else of the program takes a click while it is open, as with the original's.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    addText(*layout, content.MainInstruction, true);
    addText(*layout, content.Content);
    for (const TaskDialogButton& radio : content.RadioButtons) {
        auto* button = new QRadioButton(qt(radio.caption));
        // The id is captured by value, so each radio reports its own; RadioChosen drops it while
        // the control is disabled.
        connect(button, &QRadioButton::clicked, this, [this, id = radio.id] { control_.RadioChosen(id); });
        layout->addWidget(button);
    }
    if (content.ShowTimer == 1) {
        progress_ = new QProgressBar;
        layout->addWidget(progress_);
        // Starts from the control's current range and position, so a progress set before the show
        // appears at once.
        showProgress(control.ProgressBarLow(), control.ProgressBarHigh(), control.ProgressBarPosition());
    }
    std::vector<QPushButton*> buttons;
    for (int32_t id : content.ButtonIds()) {
        auto* button = new QPushButton(captionOf(id, content));
        // With auto-default off, the focused button does not take Enter; only the button matching
        // DefaultButton does.
        button->setAutoDefault(false);
        if (id == content.DefaultButton) button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this, id] { control_.ClickButton(id); });
        buttons.push_back(button);
    }
    // The set width (else the screen's) holds the dialog, so the buttons wrap into rows within
    // it, however many a caller adds.
    const QSize room = platform::forms::roomOnScreen(owner);
    int width = room.width();
    // Width is in quarters of the mean character width: 280 units at a 7-pixel mean gives 490
    // pixels, never more than the room on screen.
    if (content.Width > 0) width = std::min(width, fontMetrics().averageCharWidth() * content.Width / 4);
    layout->addLayout(
        buttonRows(buttons, width - layout->contentsMargins().left() - layout->contentsMargins().right()));
    addText(*layout, content.Footer);
    // A dialog shown while the control is disabled opens frozen.
    setEnabled(control.Enabled());
    platform::forms::fitToScreen(*this, owner, content.Width > 0 ? width : 0);
}

// Without a progress bar (ShowTimer not 1) nothing happens; an inverted range such as 50 to 10
// becomes 50 to 50, and a position of 70 is clamped to 50.
void TaskDialogWindow::showProgress(int32_t low, int32_t high, int32_t position) {
    if (!progress_) return;
    progress_->setRange(low, std::max(low, high));
    progress_->setValue(std::clamp(position, low, std::max(low, high)));
}

// Escape comes here: it counts as a Cancel click only when the dialog shows Cancel, and otherwise
// the dialog stays open.
void TaskDialogWindow::reject() {
    const std::vector<int32_t> ids = content_.ButtonIds();
    if (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end()) control_.ClickButton(IDCANCEL);
}

}  // namespace engine
