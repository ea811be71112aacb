// A window's place in twips: the values as set while the window manager has not yet put the
// window there, the real geometry once it is on screen, and where it was last seen while it is
// hidden or minimised. Left and Top are the frame's, title bar included, on every desktop.
#pragma once

#include <optional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform::forms {

class WindowPlace {
public:
    void Move(QWidget& window, double left, double top, double width, double height);
    // Each leaves the other three as the window has them.
    void SetLeft(QWidget& window, double left);
    void SetTop(QWidget& window, double top);
    void SetWidth(QWidget& window, double width);
    void SetHeight(QWidget& window, double height);

    double Left(const QWidget& window) const;
    double Top(const QWidget& window) const;
    double Width(const QWidget& window) const;
    double Height(const QWidget& window) const;

    // Puts the frame at this point of the screen, in pixels. On a desktop whose window manager
    // frames the windows, a window on screen is asked for the place, and once the manager has
    // had time to act, its frame is checked and moved by what it lacks.
    void PlaceFrame(QWidget& window, QPoint frame);
    // Puts the frame's centre on the area's; a window not framed yet is centred again with its
    // frame once it is.
    void CentreOver(QWidget& window, const QRect& area);

    // The window's own events, passed on by its form.
    void Showing(QWidget& window);                          // about to be shown
    void Framed(QWidget& window);                           // on screen in its window manager's frame
    void Moved(QWidget& window);                            // moved or resized while on screen
    void StateChanged(QWidget& window, bool wasMaximised);  // after a state change
    void Hiding(const QWidget& window);                     // about to be hidden
    bool AwaitsFrame() const { return awaitsFrame_; }

private:
    struct Asked {
        QPoint frame;
        int corrections = 0;            // moves by what the window manager left out
        std::optional<QPoint> borders;  // where the window's own area lay in the frame then
    };
    struct Settled {
        QPoint frame;
        QPoint borders;  // where the window's own area lies in the frame
    };

    QPoint framePixels(const QWidget& window) const;
    QSize frameSize(const QWidget& window) const;
    // A place or a size asked of a window on screen, checked a moment later.
    void checkLater(QWidget& window);
    void check(QWidget& window);
    // Brings the frame to the place, and within the screen, by moving the window's own area by
    // the difference; false when it is there already.
    bool correct(QWidget& window, const QRect& real, QPoint wanted, int corrections = 0);
    // Whether a frame not where a correction asked it is the manager's doing, to be corrected
    // again, rather than the operator's.
    bool actedInPart(const QWidget& window, const QRect& real, const Asked& asked) const;
    // The frame's place once the manager is done with it, kept with what lies between the frame
    // and the window, so that a frame the manager draws again later can be put back.
    void settle(const QWidget& window, const QRect& real);
    // A busy manager may draw the frame again around the window once it is placed, a taller
    // title bar shifting the frame: put back where it was settled.
    bool putBackRedrawn(QWidget& window, const QRect& real);
    // A frame larger than the screen's free area, or with its title bar above it, brought
    // within it.
    void keepWithinScreen(QWidget& window);
    // The frame brought within the screen's free area when it is larger: the window's own area
    // shrinks by what the frame exceeds it.
    QSize holdSize(QWidget& window, const QRect& frame, const QRect& area);

    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::optional<QPoint> seen_;      // the frame's place as last put or seen on screen
    std::optional<Asked> asked_;      // asked of a window on screen, not yet checked
    std::optional<Settled> settled_;  // its place once the manager was done with it
    int redraws_ = 0;                 // frames put back since the window was shown or placed
    int checks_ = 0;                  // checks under way (the last one acts)
    bool sizeToCheck_ = false;        // back from maximised: the frame may not fit the screen
    bool awaitsFrame_ = false;        // shown, not yet framed
    std::optional<QPoint> target_;    // where its frame must be then, when it was asked
    std::optional<QRect> centreOn_;   // or the area it must be centred on
    QSize frameExtra_;                // what the frame adds to the window, once seen
};

// A monitor: all of it, and its part free of panels.
struct ScreenArea {
    QRect whole;
    QRect free;
};
// The present screen the frame overlaps most, else the one least far from it.
ScreenArea nearestScreen(const QRect& frame, const std::vector<ScreenArea>& screens);
// The frame's place as it is when the frame lies on the present screens; else wholly on the
// free area of the one nearest to it, where it fits.
QPoint onPresentScreens(QPoint frame, QSize frameSize, const std::vector<ScreenArea>& screens);
// The frame's place, brought back so that a grip of its title bar lies inside the area.
QPoint heldOnScreen(QPoint frame, QSize frameSize, const QRect& area);
// The frame's place, brought back so that the whole frame lies inside the area where it fits.
QPoint fittedOnScreen(QPoint frame, QSize frameSize, const QRect& area);

}  // namespace platform::forms
