#include "desktop/x11/x11_desktop_window.h"

#include <QTimer>
#include <cstdint>

#include "desktop/x11/x11_reply.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace glimfen {

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    return internAtom(c, name);
}

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
} // namespace

X11DesktopWindow::X11DesktopWindow(QScreen* screen, const QRect& geometry)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    if (screen)
        setScreen(screen);
    setGeometry(geometry);
    create();
    setDesktopAtoms();
}

X11DesktopWindow::~X11DesktopWindow() = default;

void X11DesktopWindow::setDesktopAtoms()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    const xcb_window_t w = xcb_window_t(winId());
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopType = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, type, XCB_ATOM_ATOM, 32, 1, &desktopType);

    // Qt adds its own states (below, from the stays-on-bottom hint) to what is there when
    // it maps the window.
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_BELOW"), atom(c, "_NET_WM_STATE_STICKY"),
                                 atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);

    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);

    // Never a focus candidate: WM_HINTS says no input (Qt, from WindowDoesNotAcceptFocus),
    // and the protocols leave out WM_TAKE_FOCUS, which Qt always offers and which makes a
    // window manager count the window as one that takes focus by itself. Mutter otherwise
    // picks a desktop window to focus when the focused window closes.
    const xcb_atom_t protocolsAtom = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t takeFocus = atom(c, "WM_TAKE_FOCUS");
    const XcbReply<xcb_get_property_reply_t> protocols(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, protocolsAtom, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (protocols && protocols->format == 32) {
        const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols.get()));
        std::vector<xcb_atom_t> kept;
        for (int i = 0, n = xcb_get_property_value_length(protocols.get()) / 4; i < n; ++i)
            if (offered[i] != takeFocus)
                kept.push_back(offered[i]);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocolsAtom, XCB_ATOM_ATOM, 32, std::uint32_t(kept.size()),
                            kept.data());
    }

    // No input region at all: every click and pointer move goes to the window below.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 0, nullptr);

    // Black until the first frame: the server paints exposed parts with this.
    const std::uint32_t black = 0;
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, &black);
    xcb_flush(c);
}

void X11DesktopWindow::place(const QRect& g)
{
    moveToScreenOf(g);
    setGeometry(g);
    paintIfExposed();
}

QRect X11DesktopWindow::geometry() const
{
    // X11 root-window pixels: Qt keeps a screen's position and divides its size by the
    // device pixel ratio.
    const QRect g = QWindow::geometry();
    const qreal dpr = devicePixelRatio();
    return QRect(g.topLeft(), QSize(qRound(g.width() * dpr), qRound(g.height() * dpr)));
}

void X11DesktopWindow::orderFront()
{
    show();
    lower();
}

void X11DesktopWindow::passInputThroughFrame()
{
    // A window manager that reparents its clients into frames of its own and does not
    // carry a client's input shape over to the frame (openbox) would take the clicks
    // meant for the desktop below: an undecorated frame that holds nothing but this
    // window gets the same empty input shape.
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    const xcb_window_t w = xcb_window_t(winId());
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return;
    const xcb_window_t parent = tree->parent, root = tree->root;
    if (parent == m_shapedFrame)
        return;
    // The window may be shown before the window manager has reparented it, or while its
    // frame is still being fitted: look again shortly, a bounded number of times.
    auto retry = [this] {
        if (m_shapeRetries++ < 20)
            QTimer::singleShot(100, this, [this] { passInputThroughFrame(); });
    };
    if (parent == root) {
        retry();
        return;
    }
    const XcbReply<xcb_get_geometry_reply_t> mine(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    const XcbReply<xcb_get_geometry_reply_t> frame(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr));
    const bool undecorated = mine && frame && mine->x == 0 && mine->y == 0 && mine->width == frame->width &&
                             mine->height == frame->height;
    if (!undecorated) {
        retry();
        return;
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, parent, 0, 0, 0,
                         nullptr);
    xcb_flush(c);
    m_shapedFrame = parent;
    m_shapeRetries = 0;
}

} // namespace glimfen
