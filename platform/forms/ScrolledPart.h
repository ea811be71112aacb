// A part of a window that scrolls where the screen is too small for the whole window, so that
// the buttons laid out beside it stay in reach.
#pragma once

class QWidget;

namespace platform::forms {

// Puts the part in a frameless scroll area that asks for the part's whole size and shrinks as
// far as the window must; returns the area, to be laid out in the part's place.
QWidget* scrolled(QWidget* part);

}  // namespace platform::forms
