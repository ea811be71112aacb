// One-line text box over QLineEdit.
#include "platform/forms/TextBox.h"

#include <algorithm>

#include <QValidator>

#include "platform/ScopedFlag.h"

namespace platform::forms {
namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

}  // namespace

// Qt hands every change to the validator before it takes it, whatever way the text came in
// (keys, paste, middle click, drop, input method), so one place keeps the first line.
class TextBox::FirstLineOfInput : public QValidator {
public:
    explicit FirstLineOfInput(TextBox& box) : QValidator(&box), box_(box) {}

    State validate(QString& input, int& cursor) const override {
        if (box_.settingText_ || std::none_of(input.begin(), input.end(), isLineBreak)) return Acceptable;
        const QString& before = box_.shown_;
        // The inserted text ends at the cursor; what follows it was there before.
        qsizetype after = input.size() - cursor;
        if (cursor < 0 || after < 0 || after > before.size() || input.right(after) != before.right(after))
            after = 0;
        const qsizetype room = std::min<qsizetype>(cursor < 0 ? input.size() : cursor, before.size() - after);
        qsizetype start = 0;
        while (start < room && input[start] == before[start]) ++start;
        const qsizetype end = input.size() - after;
        const auto lineBreak = std::find_if(input.begin() + start, input.begin() + end, isLineBreak);
        if (lineBreak == input.begin() + end) return Acceptable;  // the break was there before
        const qsizetype cut = lineBreak - input.begin();
        input = input.left(cut) + input.mid(end);
        cursor = int(cut);
        return Acceptable;
    }

private:
    TextBox& box_;
};

TextBox::TextBox(QWidget* parent, int index) : Control<QLineEdit>(parent, index) {
    setValidator(new FirstLineOfInput(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        shown_ = text;
        if (Change) Change();
    });
}

void TextBox::SetText(const std::string& text) {
    const ScopedFlag byCode(settingText_);
    setText(QString::fromStdString(text));
}

}  // namespace platform::forms
