// Window places: the frame asked of the window manager, checked against where it really is once
// the manager had its turn, corrected by the difference, and read back from the screen.
#include "platform/forms/WindowPlace.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/forms/Control.h"
#include "platform/forms/WindowFrame.h"

namespace platform::forms {
namespace {

// What must stay on the screen of a frame's title bar to take hold of it with the mouse.
constexpr int kGripPixels = 100;
constexpr int kTitlePixels = 24;
// The window manager's turn: a request it acts on is done well within this.
constexpr int kManagersTurnMs = 250;
// After a window is framed, when its frame is looked at again.
constexpr int kSettlingChecksMs[] = {600, 1500, 3500};
// A manager that does not put the frame where it is asked, or draws it again once it is there,
// is asked again this often at most, then left its way.
constexpr int kCorrectionsAtMost = 3;
constexpr int kRedrawsAtMost = 3;

// The value as set when the window still has its pixels (a layout may have refused a size).
double twipsOf(int pixels, double asSet) {
    return pixels == pixelsOfTwips(asSet) ? asSet : double(pixels) * kTwipsPerPixel;
}

std::vector<ScreenArea> presentScreens() {
    std::vector<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    return screens;
}

// The free area of the present screen nearest to the frame.
QRect freeAreaNear(const QRect& frame) { return nearestScreen(frame, presentScreens()).free; }

bool placedByItsState(const QWidget& window) {
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

// The frame as it stands, while the window is on screen in its normal state.
std::optional<QRect> normalFrame(const QWidget& window) {
    if (placedByItsState(window)) return std::nullopt;
    return realFrame(window);
}

// Two places a pixel apart are one at a scale other than 1: the server's pixels are rounded.
bool apart(const QWidget& window, QPoint a, QPoint b) {
    const int slack = window.devicePixelRatio() == 1.0 ? 0 : 1;
    return std::abs(a.x() - b.x()) > slack || std::abs(a.y() - b.y()) > slack;
}

// Whether the manager drew the frame anew around the window since the window lay at `borders`
// in it: an operator's drag moves the frame with the window in it and leaves them as they were.
bool redrawnSince(const QWidget& window, QPoint borders) {
    const auto now = clientInFrame(window);
    return now && apart(window, *now, borders);
}

// Moves the frame of a window on screen by what it lacks to reach the place.
void moveFrameBy(QWidget& window, QPoint by) {
    if (const auto client = realClient(window)) moveClientTo(window, client->topLeft() + by);
}

}  // namespace

// A frame no larger than the area lies wholly inside it; a larger one starts at its corner.
QPoint fittedOnScreen(QPoint frame, QSize frameSize, const QRect& area) {
    if (area.isEmpty()) return frame;
    const auto fit = [](int at, int length, int start, int room) {
        return length >= room ? start : std::clamp(at, start, start + room - length);
    };
    return {fit(frame.x(), frameSize.width(), area.x(), area.width()),
            fit(frame.y(), frameSize.height(), area.y(), area.height())};
}

ScreenArea nearestScreen(const QRect& frame, const std::vector<ScreenArea>& screens) {
    // The one it overlaps most, else the one least far from it.
    const auto overlap = [&](const ScreenArea& s) {
        const QRect common = s.whole.intersected(frame);
        return qint64(common.width()) * common.height();
    };
    const auto distance = [&](const ScreenArea& s) {
        const qint64 dx = std::max({0, s.whole.left() - frame.right(), frame.left() - s.whole.right()});
        const qint64 dy = std::max({0, s.whole.top() - frame.bottom(), frame.top() - s.whole.bottom()});
        return dx * dx + dy * dy;
    };
    const auto best = std::min_element(screens.begin(), screens.end(), [&](const auto& a, const auto& b) {
        const qint64 overlapA = overlap(a), overlapB = overlap(b);
        return overlapA != overlapB ? overlapA > overlapB : distance(a) < distance(b);
    });
    return best == screens.end() ? ScreenArea{} : *best;
}

QPoint onPresentScreens(QPoint frame, QSize frameSize, const std::vector<ScreenArea>& screens) {
    const QRect placed(frame, frameSize);
    QRegion shown;
    for (const auto& screen : screens) shown += screen.whole;
    if (screens.empty() || QRegion(placed).subtracted(shown).isEmpty()) return frame;
    return fittedOnScreen(frame, frameSize, nearestScreen(placed, screens).free);
}

QPoint heldOnScreen(QPoint frame, QSize frameSize, const QRect& area) {
    if (area.isEmpty()) return frame;
    const int grip = std::clamp(frameSize.width(), 1, kGripPixels);
    const int title = std::clamp(frameSize.height(), 1, kTitlePixels);
    const int right = area.x() + area.width() - grip;
    const int bottom = area.y() + area.height() - title;
    const int x = std::clamp(frame.x(), std::min(area.x() + grip - frameSize.width(), right), right);
    const int y = std::clamp(frame.y(), std::min(area.y(), bottom), bottom);
    return {x, y};
}

void WindowPlace::Move(QWidget& window, double left, double top, double width, double height) {
    SetWidth(window, width);
    SetHeight(window, height);
    left_ = left;
    top_ = top;
    centreOn_.reset();
    PlaceFrame(window, {pixelsOfTwips(left), pixelsOfTwips(top)});
}

void WindowPlace::SetLeft(QWidget& window, double left) {
    left_ = left;
    centreOn_.reset();
    PlaceFrame(window, {pixelsOfTwips(left), framePixels(window).y()});
}

void WindowPlace::SetTop(QWidget& window, double top) {
    top_ = top;
    centreOn_.reset();
    PlaceFrame(window, {framePixels(window).x(), pixelsOfTwips(top)});
}

void WindowPlace::SetWidth(QWidget& window, double width) {
    width_ = width;
    window.resize(pixelsOfTwips(width), window.height());
}

void WindowPlace::SetHeight(QWidget& window, double height) {
    height_ = height;
    window.resize(window.width(), pixelsOfTwips(height));
}

double WindowPlace::Left(const QWidget& window) const { return twipsOf(framePixels(window).x(), left_); }
double WindowPlace::Top(const QWidget& window) const { return twipsOf(framePixels(window).y(), top_); }
double WindowPlace::Width(const QWidget& window) const { return twipsOf(window.width(), width_); }
double WindowPlace::Height(const QWidget& window) const { return twipsOf(window.height(), height_); }

void WindowPlace::PlaceFrame(QWidget& window, QPoint frame) {
    redraws_ = 0;
    if (framedByWindowManager() && !awaitsFrame_) {
        if (const auto real = normalFrame(window)) {
            // Asked of the manager as a frame's place; checked once it had its turn.
            asked_ = Asked{frame, 0, std::nullopt};
            seen_ = frame;
            if (real->topLeft() != frame) askFramePlace(window, frame);
            checkLater(window);
            return;
        }
    }
    // Not on screen: the place is Qt's own, which counts the frame as far as Qt knows it; the
    // frame is checked once the window is framed.
    window.move(frame);
    seen_ = frame;
    if (awaitsFrame_) target_ = frame;
}

void WindowPlace::CentreOver(QWidget& window, const QRect& area) {
    QRect frame(QPoint(), frameSize(window));
    frame.moveCenter(area.center());
    PlaceFrame(window, frame.topLeft());
    centreOn_ = area;
}

QPoint WindowPlace::framePixels(const QWidget& window) const {
    // Without a window manager, Qt's own place is the window's.
    if (!framedByWindowManager()) return window.pos();
    // As asked while the manager has not had its turn; else where it really is (a correction
    // the manager refused included); else where it was last put or seen; else where Qt has it.
    if (asked_ && asked_->corrections == 0) return asked_->frame;
    if (!awaitsFrame_)
        if (const auto real = normalFrame(window)) return real->topLeft();
    if (seen_) return *seen_;
    return window.pos();
}

QSize WindowPlace::frameSize(const QWidget& window) const { return window.size() + frameExtra_; }

void WindowPlace::checkLater(QWidget& window) {
    ++checks_;
    QTimer::singleShot(kManagersTurnMs, &window, [this, &window] {
        if (--checks_ == 0) check(window);
    });
}

void WindowPlace::check(QWidget& window) {
    const auto real = normalFrame(window);
    if (!real) {
        asked_.reset();  // hidden or minimised meanwhile: its place is the one last seen
        sizeToCheck_ = false;
        return;
    }
    if (std::exchange(sizeToCheck_, false) &&
        correct(window, *real, asked_ ? asked_->frame : real->topLeft()))
        return;
    if (!asked_) {
        settle(window, *real);
        return;
    }
    const Asked asked = *asked_;
    asked_.reset();
    const bool there = !apart(window, real->topLeft(), asked.frame);
    if (there || asked.corrections >= kCorrectionsAtMost ||
        (asked.corrections > 0 && !actedInPart(window, *real, asked))) {
        // Done, or the manager would not have it (or the operator moved it meanwhile): the
        // place is where the window is.
        settle(window, *real);
        return;
    }
    correct(window, *real, asked.frame, asked.corrections);
}

bool WindowPlace::actedInPart(const QWidget& window, const QRect& real, const Asked& asked) const {
    // A busy manager may draw the frame again around the window while it moves it, or move it
    // short of the screen's edge, where an operator's drag does not put it so soon.
    if (asked.borders && redrawnSince(window, *asked.borders)) return true;
    const QRect wanted(asked.frame, real.size());
    const QRect area = freeAreaNear(wanted);
    return area.contains(wanted) && !area.contains(real);
}

void WindowPlace::settle(const QWidget& window, const QRect& real) {
    seen_ = real.topLeft();
    if (const auto borders = clientInFrame(window)) settled_ = Settled{real.topLeft(), *borders};
}

bool WindowPlace::putBackRedrawn(QWidget& window, const QRect& real) {
    if (!settled_ || redraws_ >= kRedrawsAtMost) return false;
    if (!redrawnSince(window, settled_->borders) || !apart(window, real.topLeft(), settled_->frame))
        return false;
    ++redraws_;
    return correct(window, real, settled_->frame);
}

bool WindowPlace::correct(QWidget& window, const QRect& real, QPoint wanted, int corrections) {
    const auto borders = clientInFrame(window);
    const QRect area = freeAreaNear(QRect(wanted, real.size()));
    const QSize kept = holdSize(window, real, area);
    if (kept != real.size()) wanted = fittedOnScreen(wanted, kept, area);
    seen_ = wanted;
    if (wanted == real.topLeft() && kept == real.size()) return false;
    // The manager did not act on the frame's place (or took it for the window's own): the
    // window's own area moves by the difference, which every manager follows.
    if (wanted != real.topLeft()) moveFrameBy(window, wanted - real.topLeft());
    asked_ = Asked{wanted, corrections + 1, borders};
    checkLater(window);
    return true;
}

QSize WindowPlace::holdSize(QWidget& window, const QRect& frame, const QRect& area) {
    const auto client = realClient(window);
    if (area.isEmpty() || !client) return frame.size();
    const QSize excess = (frame.size() - area.size()).expandedTo(QSize(0, 0));
    if (excess.width() == 0 && excess.height() == 0) return frame.size();
    const QSize inside = (client->size() - excess).expandedTo(window.minimumSize()).expandedTo(QSize(1, 1));
    window.resize(inside);
    return frame.size() - (client->size() - inside);
}

void WindowPlace::Showing(QWidget& window) {
    awaitsFrame_ = false;
    redraws_ = 0;
    settled_.reset();
    target_.reset();
    asked_.reset();
    if (placedByItsState(window)) return;
    // Where it was put or last seen (without a window manager, Qt's place is the window's); a
    // window nobody placed stays where the window manager puts it. On a present screen either
    // way: a place on a monitor that is gone comes back wholly on the one nearest to it.
    const std::optional<QPoint> asked = framedByWindowManager() ? seen_ : std::nullopt;
    const QPoint target = asked.value_or(window.pos());
    const QPoint held = onPresentScreens(target, frameSize(window), presentScreens());
    if (asked || held != target) window.move(held);
    if (asked) seen_ = held;
    if (!framedByWindowManager()) {
        centreOn_.reset();
        return;
    }
    awaitsFrame_ = true;
    if (asked || held != target) target_ = held;
}

void WindowPlace::Framed(QWidget& window) {
    if (!awaitsFrame_) return;
    const auto real = realFrame(window);
    if (!real) return;
    awaitsFrame_ = false;
    if (const auto client = realClient(window)) frameExtra_ = real->size() - client->size();
    QPoint asked = target_.value_or(real->topLeft());
    if (centreOn_) {
        QRect frame(QPoint(), real->size());
        frame.moveCenter(centreOn_->center());
        asked = frame.topLeft();
    }
    target_.reset();
    centreOn_.reset();
    // The frame may not fit the screen (a size kept from a larger one, or the frame not counted
    // when the size was held).
    asked_.reset();
    if (!correct(window, *real, onPresentScreens(asked, real->size(), presentScreens())))
        settle(window, *real);
    // A busy manager may draw the title bar late, or finish its placement after the check:
    // the frame is looked at again while it settles.
    for (const int ms : kSettlingChecksMs)
        QTimer::singleShot(ms, &window, [this, &window] { keepWithinScreen(window); });
}

void WindowPlace::keepWithinScreen(QWidget& window) {
    if (awaitsFrame_ || asked_) return;  // shown again, or a correction under way
    const auto real = normalFrame(window);
    if (!real) return;
    const QRect area = freeAreaNear(*real);
    if (area.isEmpty()) return;
    if (putBackRedrawn(window, *real)) return;
    // What no operator's drag makes: a frame larger than the area, a title bar above it.
    if (real->width() > area.width() || real->height() > area.height() || real->top() < area.top())
        correct(window, *real, heldOnScreen(real->topLeft(), real->size(), area));
}

void WindowPlace::Moved(QWidget& window) {
    if (!framedByWindowManager()) return;
    // Exposed before its frame was there: framed once the manager has moved it into it.
    if (awaitsFrame_) return Framed(window);
    if (asked_) return;
    const auto real = normalFrame(window);
    if (!real) return;
    seen_ = real->topLeft();
    // Dragged by the operator: the new place is the one to keep.
    if (settled_ && !redrawnSince(window, settled_->borders)) settled_->frame = real->topLeft();
}

void WindowPlace::StateChanged(QWidget& window, bool wasMaximised) {
    // Back from maximised, the window takes the size it had before, which may have been held
    // to the screen without its frame.
    if (!wasMaximised || placedByItsState(window) || !framedByWindowManager()) return;
    sizeToCheck_ = true;
    checkLater(window);
}

void WindowPlace::Hiding(const QWidget& window) {
    awaitsFrame_ = false;
    target_.reset();
    centreOn_.reset();
    sizeToCheck_ = false;
    if (asked_) {
        seen_ = asked_->frame;
        asked_.reset();
        return;
    }
    if (const auto real = normalFrame(window)) seen_ = real->topLeft();
}

}  // namespace platform::forms
