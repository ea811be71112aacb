// One-line text box; Change runs on every change of Text, from the user or the code.
#pragma once

#include <functional>
#include <string>

#include <QLineEdit>

#include "platform/forms/Control.h"

namespace platform::forms {

// As Windows' single-line boxes do, what the user pastes, drops or types keeps only its first
// line: the text after a line break goes, and the box's own text around it stays. Text set by
// the code is kept whole (a monitor may show a received text as it came).
class TextBox : public Control<QLineEdit> {
public:
    explicit TextBox(QWidget* parent, int index = -1);

    std::string Text() const { return text().toStdString(); }
    void SetText(const std::string& text);

    std::function<void()> Change;

private:
    class FirstLineOfInput;
    bool settingText_ = false;  // the code is setting the text
    QString shown_;             // the text before the change under way
};

}  // namespace platform::forms
