// The room a dialog has on the screen it opens on, so that it never runs off that screen.
#pragma once

#include <QSize>

class QWidget;

namespace platform::forms {

// The free area of the screen that holds the owner (else the primary screen), less what a frame
// like the owner's adds (its top and left twice, as a window manager may place either the frame
// or the window's own area where it is asked): the most a dialog's own area may take there.
QSize roomOnScreen(const QWidget* owner);

// The dialog's size, as its content asks (or as wide as width, when given), held to that room;
// texts that wrap take the height they need at that width. Placed over the owner's middle,
// within the room.
void fitToScreen(QWidget& dialog, const QWidget* owner, int width = 0);

}  // namespace platform::forms
