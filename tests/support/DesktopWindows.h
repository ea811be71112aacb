// The windows of a desktop as its X server and window manager see them, and a person's hands on
// them (xdotool): what a test checks a program's windows against, whatever the program believes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

struct xcb_connection_t;

namespace support {

using XWindow = uint32_t;

class DesktopWindows {
public:
    explicit DesktopWindows(const std::string& display);
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows&) = delete;
    DesktopWindows& operator=(const DesktopWindows&) = delete;

    // The windows the manager manages, from the bottom of the stack to its top.
    std::vector<XWindow> stacking();
    // The first managed window whose title begins with the text.
    std::optional<XWindow> named(const std::string& titleStart);
    std::string title(XWindow window);
    // The frame, title bar included: the client's place less the frame extents the window
    // manager announces for it.
    QRect frame(XWindow window);
    // The window's own area on the screen, inside its frame.
    QRect client(XWindow window);
    // A point of the window's inner area on the screen, as the server has the window (Qt's own
    // record of where a window is can be off).
    QPoint onScreen(XWindow window, QPoint inside);
    std::optional<XWindow> transientFor(XWindow window);
    // Mapped and viewable: on the screen, unless another window covers it.
    bool mapped(XWindow window);
    // The names of its _NET_WM_STATE atoms ("_NET_WM_STATE_ABOVE", ...).
    std::vector<std::string> states(XWindow window);
    bool hasState(XWindow window, const std::string& state);
    bool isAbove(XWindow upper, XWindow lower);
    // The screen less the taskbar.
    QRect workArea();
    // The menus on the screen, whichever program shows them: the windows no window manager
    // frames, but for tooltips and notifications.
    std::vector<XWindow> menus();
    // A panel docked at an edge of the screen (a notification area).
    std::optional<XWindow> dock();
    // Returns once the window manager has handled every event that reached it before this call
    // (a click, a map, a raise): it answers a frame-extents request of ours behind them.
    bool managerCaughtUp(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::vector<uint32_t> cardinals(XWindow window, const char* property);
    uint32_t atom(const char* name);
    std::string atomName(uint32_t atom);

    xcb_connection_t* connection_;
    XWindow root_ = 0;
    XWindow probe_ = 0;  // unmapped, only asked about
};

// A person's hands: the mouse moved and clicked, a title bar dragged, keys pressed on a window
// ("ctrl+o", or several in turn: "Tab space").
// Each waits for xdotool to finish; the keys go once the window has taken the focus in.
void click(const std::string& display, QPoint at, int button = 1);
void dragTitleBar(const std::string& display, const QRect& frame, QPoint by);
void pressKeys(const std::string& display, XWindow window, const std::string& keys);
// Keys to whatever holds the keyboard now (an open menu).
void pressKeys(const std::string& display, const std::string& keys);
// The window brought forward and made the active one, as Alt+Tab or a click on its taskbar
// entry does (the window manager may give the focus to a window it owns).
void activate(const std::string& display, XWindow window);
// The window minimised, as its title bar's button does.
void minimise(const std::string& display, XWindow window);

// The display of the test desktop, where the test's windows and programs show.
std::string display();

// Runs the program's events until the condition holds or the time-out passes; the last answer.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace support
