// The scroll area around a window's part: the part's own size while there is room.
#include "platform/forms/ScrolledPart.h"

#include <QScrollArea>

namespace platform::forms {
namespace {

class ScrolledPart : public QScrollArea {
public:
    explicit ScrolledPart(QWidget* part) : QScrollArea(part->parentWidget()) {
        setFrameShape(QFrame::NoFrame);
        // No Tab stop of its own: Tab goes from the boxes before it straight to the part's first.
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        setWidget(part);
    }
    // A plain scroll area caps what it asks for at a size of its own.
    QSize sizeHint() const override { return widget()->sizeHint(); }
};

}  // namespace

QWidget* scrolled(QWidget* part) { return new ScrolledPart(part); }

}  // namespace platform::forms
