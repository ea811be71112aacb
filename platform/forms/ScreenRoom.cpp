// A dialog's room: the owner's screen and frame, read from the window system as the places are.
#include "platform/forms/ScreenRoom.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include "platform/forms/WindowFrame.h"

namespace platform::forms {
namespace {

// The owner's screen's free area, and where a frame like the owner's puts its window's own area.
struct Room {
    QRect area;
    QMargins borders;
};

// What the window manager's frame adds around a window on screen; nothing while it has none.
std::optional<QMargins> bordersOf(const QWidget& window) {
    const auto frame = realFrame(window);
    const auto client = realClient(window);
    if (!frame || !client) return std::nullopt;
    return QMargins(client->left() - frame->left(), client->top() - frame->top(),
                    frame->right() - client->right(), frame->bottom() - client->bottom());
}

std::optional<Room> roomOf(const QWidget* owner) {
    const QWidget* window = owner ? owner->window() : nullptr;
    const auto frame = window ? realFrame(*window) : std::nullopt;
    const QScreen* screen = frame ? QGuiApplication::screenAt(frame->center()) : nullptr;
    if (!screen) screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // Without an owner on screen, the frame of another window of the program tells.
    std::optional<QMargins> borders = window ? bordersOf(*window) : std::nullopt;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (!borders && other->isVisible()) borders = bordersOf(*other);
    return Room{screen->availableGeometry(), borders.value_or(QMargins())};
}

// Where the dialog's own area may lie. A window manager may take the place asked for the
// frame's or for the window's own: the frame's top and left are left out twice, so that the
// frame is inside the free area either way.
QRect insideOf(const Room& room) {
    const QMargins& b = room.borders;
    return room.area.adjusted(b.left() * 2, b.top() * 2, -b.right(), -b.bottom());
}

}  // namespace

QSize roomOnScreen(const QWidget* owner) {
    const auto room = roomOf(owner);
    if (!room) return {};
    return insideOf(*room).size().expandedTo(QSize(1, 1));
}

void fitToScreen(QWidget& dialog, const QWidget* owner, int width) {
    const auto room = roomOf(owner);
    if (!room) return;
    const QRect inside = insideOf(*room);
    if (inside.isEmpty()) return;
    QSize size = dialog.sizeHint();
    if (width > 0) size.setWidth(width);
    size = size.boundedTo(inside.size());
    if (const QLayout* layout = dialog.layout(); layout && layout->hasHeightForWidth())
        size.setHeight(std::min(layout->totalHeightForWidth(size.width()), inside.height()));
    // Parts that ask for more than the room give up their comfort, not the screen.
    dialog.setMinimumSize(dialog.minimumSize().boundedTo(size));
    if (QLayout* layout = dialog.layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
    dialog.resize(size);
    // Over the middle of its owner, as Qt puts it, held inside the room.
    QRect placed(QPoint(), size);
    const QWidget* window = owner ? owner->window() : nullptr;
    const auto ownerFrame = window ? realFrame(*window) : std::nullopt;
    placed.moveCenter(ownerFrame ? ownerFrame->center() : inside.center());
    placed.moveLeft(std::clamp(placed.left(), inside.left(), inside.right() + 1 - size.width()));
    placed.moveTop(std::clamp(placed.top(), inside.top(), inside.bottom() + 1 - size.height()));
    dialog.move(placed.topLeft() - QPoint(room->borders.left(), room->borders.top()));
}

}  // namespace platform::forms
