// EWMH reads on a connection of the test's own, and xdotool for the mouse and the keyboard.
#include "tests/support/DesktopWindows.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

namespace support {
namespace {

// Ties an xcb reply to free(), which is how xcb replies must be released. A failed request gives a
// null reply and so an empty pointer, which every caller checks before reading it.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply) {
    return {reply, &std::free};
}

// Runs xdotool against the given display by setting DISPLAY in a copy of this process's
// environment, and blocks for up to 10 seconds. The exit status is not read, so a failed action
// shows only in what the test observes afterwards.
void xdotool(const std::string& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    tool.waitForFinished(10000);
}

QString number(int value) { return QString::number(value); }

}  // namespace

// No screen number is asked for, and root_ is the root of the first screen in the setup. When the
// connection fails, root_ stays 0, which managerCaughtUp checks.
DesktopWindows::DesktopWindows(const std::string& display)
    : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (!xcb_connection_has_error(connection_))
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

DesktopWindows::~DesktopWindows() { xcb_disconnect(connection_); }  // takes the probe with it

// only_if_exists is 0, so an unknown name is created rather than answered with none. Only a failed
// reply gives 0.
uint32_t DesktopWindows::atom(const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

std::string DesktopWindows::atomName(uint32_t value) {
    const auto reply =
        own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr));
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       size_t(xcb_get_atom_name_name_length(reply.get())));
}

// Reads up to 1024 32-bit units of the property, of any type. Only format-32 values count, so a
// missing property or an 8-bit string gives an empty vector. The value length is in bytes, so four
// extents (16 bytes) give 4 values.
std::vector<uint32_t> DesktopWindows::cardinals(XWindow window, const char* property) {
    const auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ANY, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// _NET_CLIENT_LIST_STACKING is bottom first. It is empty when no EWMH manager sets it on the root.
std::vector<XWindow> DesktopWindows::stacking() { return cardinals(root_, "_NET_CLIENT_LIST_STACKING"); }

// _NET_WM_NAME is tried before WM_NAME, and the first with a non-empty value wins. The bytes are
// returned undecoded, and a window with neither property gives "".
std::string DesktopWindows::title(XWindow window) {
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        const auto reply = own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ANY, 0, 1024),
            nullptr));
        if (reply && reply->value_len > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               size_t(xcb_get_property_value_length(reply.get())));
    }
    return {};
}

// rfind(titleStart, 0) == 0 is a prefix test. With several matches, the one first in
// _NET_CLIENT_LIST is returned, and an empty titleStart matches the first client.
std::optional<XWindow> DesktopWindows::named(const std::string& titleStart) {
    for (XWindow window : cardinals(root_, "_NET_CLIENT_LIST"))
        if (title(window).rfind(titleStart, 0) == 0) return window;
    return std::nullopt;
}

// The geometry gives the client's size, and the translation gives its top-left on the root; the
// extents then widen the rectangle. Example: a client at (100,50), 400x300, with extents 2,2,24,2
// gives a frame at (98,26), 404x326.
QRect DesktopWindows::frame(XWindow window) {
    const auto geometry =
        own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    const auto origin = own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) return {};
    // left, right, top, bottom
    std::vector<uint32_t> extents = cardinals(window, "_NET_FRAME_EXTENTS");
    // Missing extents are padded with zeros, so a window the manager does not frame yields its
    // client rectangle.
    extents.resize(4, 0);
    return QRect(origin->dst_x - int(extents[0]), origin->dst_y - int(extents[2]),
                 geometry->width + int(extents[0] + extents[1]),
                 geometry->height + int(extents[2] + extents[3]));
}

// The position comes from translating the window's (0,0). A failed geometry read gives an empty
// rectangle.
QRect DesktopWindows::client(XWindow window) {
    const auto geometry =
        own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) return {};
    return QRect(onScreen(window, QPoint(0, 0)), QSize(geometry->width, geometry->height));
}

// The coordinates are narrowed to int16 as the protocol carries them. A failed translation gives
// (0,0), which cannot be told apart from the root's origin.
QPoint DesktopWindows::onScreen(XWindow window, QPoint inside) {
    const auto point = own(xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, window, root_, int16_t(inside.x()), int16_t(inside.y())),
        nullptr));
    return point ? QPoint(point->dst_x, point->dst_y) : QPoint();
}

// WM_TRANSIENT_FOR holds a single 32-bit window id, so cardinals reads it and the first value is
// the owner.
std::optional<XWindow> DesktopWindows::transientFor(XWindow window) {
    const auto owner = cardinals(window, "WM_TRANSIENT_FOR");
    if (owner.empty()) return std::nullopt;
    return owner.front();
}

// Viewable requires the window and all its ancestors to be mapped. A failed request counts as not
// mapped.
bool DesktopWindows::mapped(XWindow window) {
    const auto attributes = own(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Each state needs one server round trip to turn its atom back into a name.
std::vector<std::string> DesktopWindows::states(XWindow window) {
    std::vector<std::string> names;
    for (uint32_t state : cardinals(window, "_NET_WM_STATE")) names.push_back(atomName(state));
    return names;
}

bool DesktopWindows::hasState(XWindow window, const std::string& state) {
    const auto all = states(window);
    return std::find(all.begin(), all.end(), state) != all.end();
}

// The stack runs bottom to top, so a later position is higher. The answer is false when either
// window is absent, for instance unmanaged or not yet listed.
bool DesktopWindows::isAbove(XWindow upper, XWindow lower) {
    const auto stack = stacking();
    const auto up = std::find(stack.begin(), stack.end(), upper);
    const auto low = std::find(stack.begin(), stack.end(), lower);
    return up != stack.end() && low != stack.end() && up > low;
}

// Only the first desktop's x, y, width and height are read; fewer than four values give an empty
// rectangle.
QRect DesktopWindows::workArea() {
    auto area = cardinals(root_, "_NET_WORKAREA");
    if (area.size() < 4) return {};
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

// The root's direct children are walked instead of the managed list, because override-redirect
// windows never reach the manager's lists.
std::vector<XWindow> DesktopWindows::menus() {
    // Qt gives a menu it pops up on its own no menu type; tooltips always have theirs.
    const std::array<uint32_t, 2> otherTypes{atom("_NET_WM_WINDOW_TYPE_TOOLTIP"),
                                             atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")};
    std::vector<XWindow> found;
    const auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = own(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Toolkits keep helper windows mapped off the screen.
        const auto geometry =
            own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
        // This only drops windows lying wholly above or to the left of the screen. For example, a
        // 1x1 helper at (-100,-100) ends at -99 and is skipped.
        if (!geometry || geometry->x + geometry->width <= 0 || geometry->y + geometry->height <= 0) continue;
        const auto types = cardinals(children[i], "_NET_WM_WINDOW_TYPE");
        // A window is dropped if any of its types is a tooltip or a notification. A window with no
        // type at all is kept, which is how a Qt pop-up menu counts.
        if (std::find_first_of(types.begin(), types.end(), otherTypes.begin(), otherTypes.end()) ==
            types.end())
            found.push_back(children[i]);
    }
    return found;
}

// The first mapped client typed as a dock, in _NET_CLIENT_LIST order, is returned; an unmapped
// dock is passed over.
std::optional<XWindow> DesktopWindows::dock() {
    const uint32_t dockType = atom("_NET_WM_WINDOW_TYPE_DOCK");
    for (XWindow window : cardinals(root_, "_NET_CLIENT_LIST")) {
        const auto types = cardinals(window, "_NET_WM_WINDOW_TYPE");
        if (mapped(window) && std::find(types.begin(), types.end(), dockType) != types.end()) return window;
    }
    return std::nullopt;
}

// The probe is a 1x1 window created once per connection and never mapped.
bool DesktopWindows::managerCaughtUp(std::chrono::milliseconds timeout) {
    if (root_ == 0) return false;
    if (probe_ == 0) {
        probe_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const uint32_t extents = atom("_NET_FRAME_EXTENTS");
    // Deleting the property first makes the wait below see only the answer to this request, not
    // one from an earlier call.
    xcb_delete_property(connection_, probe_, extents);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe_;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    // The message is sent to the root with the substructure masks, as EWMH client messages to the
    // manager are.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    // xcb buffers requests, so without the flush the request could sit unsent and the wait would
    // time out.
    xcb_flush(connection_);
    // The property is polled on this connection until it appears; the result is false on timeout.
    return waitUntil([&] { return !cardinals(probe_, "_NET_FRAME_EXTENTS").empty(); }, timeout);
}

void click(const std::string& display, QPoint at, int button) {
    // The move and the click go in one xdotool call, with a tenth of a second between them.
    xdotool(display, {"mousemove", number(at.x()), number(at.y()), "sleep", "0.1", "click", number(button)});
}

void minimise(const std::string& display, XWindow window) {
    xdotool(display, {"windowminimize", "--sync", number(int(window))});
}

// The grip is the frame's horizontal middle, 10 pixels below its top. Example: a frame at (98,26),
// 404 wide, dragged by (50,20) is pressed at (300,36), moves through (325,46) and is released at
// (350,56).
void dragTitleBar(const std::string& display, const QRect& frame, QPoint by) {
    // In the title bar, clear of the buttons at both of its ends.
    const QPoint grip(frame.x() + frame.width() / 2, frame.y() + 10);
    const QPoint to = grip + by;
    xdotool(display, {"mousemove", number(grip.x()), number(grip.y()), "sleep", "0.1", "mousedown", "1",
                      "mousemove", number(grip.x() + by.x() / 2), number(grip.y() + by.y() / 2), "sleep",
                      "0.1", "mousemove", number(to.x()), number(to.y()), "sleep", "0.1", "mouseup", "1"});
}

void activate(const std::string& display, XWindow window) {
    xdotool(display, {"windowactivate", "--sync", number(int(window))});
}

void pressKeys(const std::string& display, XWindow window, const std::string& keys) {
    // The window manager names the active window before the window takes the input focus in
    // (WM_TAKE_FOCUS); keys before that go to the window that had it. A window the manager
    // mapped a moment ago may still be given the focus after that, even instead of this one:
    // the focus must stay here a while, and the window is activated again when it does not.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const auto focusStays = [&] {
        std::optional<std::chrono::steady_clock::time_point> focusedSince;
        return waitUntil(
            [&] {
                const auto focus =
                    own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                // Any moment with the focus elsewhere restarts the 200 ms count.
                if (!focus || focus->focus != window) {
                    focusedSince.reset();
                    return false;
                }
                const auto now = std::chrono::steady_clock::now();
                if (!focusedSince) focusedSince = now;
                return now - *focusedSince >= std::chrono::milliseconds(200);
            },
            std::chrono::seconds(2));
    };
    // Up to five activations are made, each followed by a wait of up to 2 seconds for the focus to
    // stay 200 ms. If all five fail, the keys are sent anyway.
    for (int attempt = 0; attempt < 5; ++attempt) {
        xdotool(display, {"windowactivate", number(int(window))});
        if (focusStays()) break;
    }
    xcb_disconnect(connection);
    // A window of this process: Qt takes the activation in a little later, and keys before it
    // miss its shortcuts.
    QWindow* ours = nullptr;
    // handle() is checked first because winId() would create a native window for a window that has
    // none.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->handle() && XWindow(w->winId()) == window) ours = w;
    // The wait uses the default 10 seconds, and its result is not checked.
    if (ours) waitUntil([&] { return QGuiApplication::focusWindow() == ours; });
    pressKeys(display, keys);
}

void pressKeys(const std::string& display, const std::string& keys) {
    // Each space-separated word becomes one xdotool key argument, with empty words dropped: "Tab
    // space" becomes key Tab space.
    xdotool(display, QStringList{"key"} + QString::fromStdString(keys).split(' ', Qt::SkipEmptyParts));
}

std::string display() { return qEnvironmentVariable("DISPLAY").toStdString(); }

// Each round handles events for up to 20 ms and then sleeps 10 ms. The condition is checked once
// more after the deadline, so a zero timeout still checks once.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace support
