// A window's frame as the X server holds it: the client's ancestor right below the root window.
#include "platform/forms/WindowFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform::forms {
namespace {

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

std::optional<QRect> x11Frame(xcb_connection_t* connection, xcb_window_t window) {
    // A window manager puts each client in a frame window of its own (or in a few nested ones);
    // without one the client is its own frame.
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
        window = tree->parent;
    }
    const auto geometry =
        own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) return std::nullopt;
    const int border = 2 * geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window's native window on its X connection, where a window manager frames the windows.
struct Native {
    xcb_connection_t* connection;
    xcb_window_t window;
    qreal scale;
};
std::optional<Native> nativeOf(const QWidget& window) {
    QWindow* handle = window.windowHandle();
    xcb_connection_t* connection = framedByWindowManager() && handle ? x11Connection() : nullptr;
    if (!connection) return std::nullopt;
    return Native{connection, xcb_window_t(handle->winId()), handle->devicePixelRatio()};
}

// A message to the window manager about one of its windows, as EWMH has them; false when the
// server does not know the message.
bool tellManager(const Native& native, const char* type, std::initializer_list<uint32_t> data) {
    const xcb_atom_t atom = atomNamed(native.connection, type);
    if (atom == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = native.window;
    message.type = atom;
    std::copy(data.begin(), data.end(), message.data.data32);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(native.connection)).data->root;
    xcb_send_event(native.connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(native.connection);
    return true;
}

// Moves a shown window without touching its size: Qt's own moves send the size it last heard
// of, which undoes a resize the window manager has not yet answered.
bool moveWindow(const QWidget& window, QPoint at, uint32_t gravity) {
    const auto native = nativeOf(window);
    constexpr uint32_t kPlaceGiven = (1u << 8) | (1u << 9), kFromApplication = 1u << 12;
    return native &&
           tellManager(*native, "_NET_MOVERESIZE_WINDOW",
                       {gravity | kPlaceGiven | kFromApplication, uint32_t(qRound(at.x() * native->scale)),
                        uint32_t(qRound(at.y() * native->scale))});
}

// The window's native window while the window is on screen: mapped, as the X server says
// (Qt hears of it a moment later), or exposed elsewhere.
QWindow* onScreen(const QWidget& window) {
    if (!window.isWindow() || !window.isVisible()) return nullptr;
    QWindow* handle = window.windowHandle();
    if (!handle) return nullptr;
    xcb_connection_t* connection = framedByWindowManager() ? x11Connection() : nullptr;
    if (!connection) return handle->isExposed() ? handle : nullptr;
    const auto attributes = own(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(handle->winId())), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE ? handle : nullptr;
}

// The server counts device pixels; the widgets count them divided by Qt's scale.
QRect inWidgetPixels(const QRect& native, qreal scale) {
    if (scale == 1.0) return native;
    return QRect(qRound(native.x() / scale), qRound(native.y() / scale), qRound(native.width() / scale),
                 qRound(native.height() / scale));
}

}  // namespace

bool framedByWindowManager() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

std::optional<QRect> realFrame(const QWidget& window) {
    QWindow* handle = onScreen(window);
    if (!handle) return std::nullopt;
    if (!framedByWindowManager()) return window.frameGeometry();
    xcb_connection_t* connection = x11Connection();
    if (!connection) return window.frameGeometry();
    const auto native = x11Frame(connection, xcb_window_t(handle->winId()));
    if (!native) return std::nullopt;
    return inWidgetPixels(*native, handle->devicePixelRatio());
}

std::optional<QRect> realClient(const QWidget& window) {
    QWindow* handle = onScreen(window);
    if (!handle) return std::nullopt;
    xcb_connection_t* connection = framedByWindowManager() ? x11Connection() : nullptr;
    if (!connection) return window.geometry();
    const auto client = xcb_window_t(handle->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto origin = own(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr));
    const auto geometry =
        own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr));
    if (!origin || !geometry) return std::nullopt;
    return inWidgetPixels(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height),
                          handle->devicePixelRatio());
}

std::optional<QPoint> clientInFrame(const QWidget& window) {
    QWindow* handle = onScreen(window);
    if (!handle) return std::nullopt;
    xcb_connection_t* connection = framedByWindowManager() ? x11Connection() : nullptr;
    if (!connection) return window.geometry().topLeft() - window.frameGeometry().topLeft();
    // Each window's place is in its parent's: summed from the client up to the frame, they do
    // not change while the frame is dragged.
    QPoint inFrame;
    auto child = xcb_window_t(handle->winId());
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, child), nullptr));
        const auto geometry =
            own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr));
        if (!tree || !geometry) return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            inFrame += QPoint(geometry->border_width, geometry->border_width);
            const qreal scale = handle->devicePixelRatio();
            return QPoint(qRound(inFrame.x() / scale), qRound(inFrame.y() / scale));
        }
        inFrame += QPoint(geometry->x + geometry->border_width, geometry->y + geometry->border_width);
        child = tree->parent;
    }
    return std::nullopt;
}

void askFramePlace(QWidget& window, QPoint frame) {
    if (!moveWindow(window, frame, XCB_GRAVITY_NORTH_WEST)) window.move(frame);
}

void moveClientTo(QWidget& window, QPoint client) {
    if (!moveWindow(window, client, XCB_GRAVITY_STATIC) && window.windowHandle())
        window.windowHandle()->setPosition(client);
}

void askLayer(const QWidget& window, bool onTop) {
    const auto native = nativeOf(window);
    constexpr uint32_t kNormalLayer = 4, kOnTopLayer = 6;
    if (native && window.isVisible())
        tellManager(*native, "_WIN_LAYER", {onTop ? kOnTopLayer : kNormalLayer, XCB_CURRENT_TIME});
}

void minimise(QWidget& window) {
    const auto native = nativeOf(window);
    constexpr uint32_t kIconicState = 3;
    if (!native || !window.isVisible() || !tellManager(*native, "WM_CHANGE_STATE", {kIconicState}))
        window.showMinimized();
}

void startNotMinimised(const QWidget& window) {
    const auto native = nativeOf(window);
    if (!native) return;
    // WM_HINTS: flags, input, initial state, ...; the state counts when flag 2 is set.
    constexpr uint32_t kStateGiven = 2, kNormalState = 1, kIconicState = 3;
    const auto hints = own(xcb_get_property_reply(
        native->connection,
        xcb_get_property(native->connection, 0, native->window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
        nullptr));
    if (!hints || hints->format != 32 ||
        xcb_get_property_value_length(hints.get()) < int(3 * sizeof(uint32_t)))
        return;
    const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(hints.get()));
    std::vector<uint32_t> values(first,
                                 first + xcb_get_property_value_length(hints.get()) / sizeof(uint32_t));
    if (!(values[0] & kStateGiven) || values[2] != kIconicState) return;
    values[2] = kNormalState;
    xcb_change_property(native->connection, XCB_PROP_MODE_REPLACE, native->window, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, uint32_t(values.size()), values.data());
    xcb_flush(native->connection);
}

void keepOffTaskbar(const QWidget& window) {
    const auto native = nativeOf(window);
    if (!native) return;
    xcb_connection_t* connection = native->connection;
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atomNamed(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
    const auto attributes = own(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, native->window), nullptr));
    if (!attributes) return;
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        // A mapped window asks the window manager: add the state, from an application.
        tellManager(*native, "_NET_WM_STATE", {1, skip, 0, 1});
        return;
    }
    // Before the window is mapped the state is the window's own property; Qt adds its own
    // states to what it finds there.
    const auto current = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, native->window, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (current && current->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        const int count = xcb_get_property_value_length(current.get()) / int(sizeof(xcb_atom_t));
        if (std::find(atoms, atoms + count, skip) != atoms + count) return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, native->window, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}

}  // namespace platform::forms
