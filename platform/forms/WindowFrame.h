// Where the window system really put a window's frame, asked of the window system itself.
#pragma once

#include <optional>

#include <QRect>

class QWidget;

namespace platform::forms {

// The frame's place and size in the widgets' pixels, once the window is on screen; nothing
// while it is hidden or not yet mapped. On X11 it comes from the server: Qt's own record of a
// window's place can lag behind what the window manager did (a window that was re-created, or
// a stay-on-top one). Elsewhere it is Qt's frame geometry.
std::optional<QRect> realFrame(const QWidget& window);

// Asks the window manager to put a shown window's frame at this point of the screen; a manager
// may take the point for the window's own area instead, or leave the window where it is.
void askFramePlace(QWidget& window, QPoint frame);
// Moves a shown window's own area (inside its frame) to this point of the screen: every window
// manager puts a mapped client where it is asked, which is not true of a frame's place.
void moveClientTo(QWidget& window, QPoint client);
// The window's own area on the screen, asked of the window system as realFrame is (Qt's own
// record of a window's size lags behind a resize until the server has done it).
std::optional<QRect> realClient(const QWidget& window);

// Where the window's own area lies in its frame, read in one go from the window system, so that
// a drag under way does not change it.
std::optional<QPoint> clientInFrame(const QWidget& window);

// True where a window manager frames and places the windows (X11), so that a place asked
// before the window was mapped must be checked once it is.
bool framedByWindowManager();

// Tells the window manager of a shown window's stay-on-top state through the older layer hint
// as well: a manager that mapped the window on top (icewm) keeps it there whatever the
// window's state says later, but follows the hint.
void askLayer(const QWidget& window, bool onTop);

// Minimises a shown window as its title bar's button does, leaving its other states (maximised)
// as they are: Qt's own minimise restates them, and a manager asked to maximise a window it is
// minimising (icewm) shows it again.
void minimise(QWidget& window);

// A window about to be shown in a state other than minimised: clears the minimised start Qt
// left in its hints when it last minimised it. A window the window manager restored since
// (Alt+Tab) would otherwise come back minimised at its next show.
void startNotMinimised(const QWidget& window);

// Asks the window manager to leave the window out of the taskbar; called before each show, as
// the window manager forgets it when the window is hidden.
void keepOffTaskbar(const QWidget& window);

}  // namespace platform::forms
