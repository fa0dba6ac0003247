#include "desktop/x11/ewmh_coverage_source.h"

#include <algorithm>
#include <cstdlib>

#include <QDebug>

#include "desktop/x11/x11_events.h"
#include "desktop/x11/x11_reply.h"

namespace glimfen {

namespace {
template <class T>
using Reply = XcbReply<T>;
} // namespace

bool spansScreen(const QRect& window, const QRect& screen)
{
    const QRect both = window.intersected(screen);
    if (both.isEmpty())
        return false;
    return 4 * qint64(both.width()) * both.height() >= 3 * qint64(screen.width()) * screen.height();
}

EwmhCoverageSource::EwmhCoverageSource(std::shared_ptr<X11Events> x11) : m_x11(std::move(x11))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &EwmhCoverageSource::scan);
    if (!m_x11)
        return;
    xcb_connection_t* c = m_x11->connection();
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &m_ewmh);
    if (!cookies || !xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr)) {
        qInfo("glimfen-desktop: the window manager's client list cannot be read: covered screens keep running");
        return;
    }
    m_ready = true;
    m_x11->selectOnRoot(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_x11->listen([this](const xcb_generic_event_t& e) {
        switch (e.response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            if (p.atom == m_ewmh._NET_CLIENT_LIST_STACKING || p.atom == m_ewmh._NET_CLIENT_LIST ||
                p.atom == m_ewmh._NET_CURRENT_DESKTOP || p.atom == m_ewmh._NET_WM_STATE ||
                p.atom == m_ewmh._NET_WM_DESKTOP)
                m_coalesce.start();
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            m_coalesce.start();
            break;
        default:
            break;
        }
    });
    scan();
}

EwmhCoverageSource::~EwmhCoverageSource()
{
    if (m_ready)
        xcb_ewmh_connection_wipe(&m_ewmh);
}

bool EwmhCoverageSource::covered(const QRect& geometry)
{
    return std::any_of(m_covering.begin(), m_covering.end(),
                       [&](const QRect& r) { return spansScreen(r, geometry); });
}

void EwmhCoverageSource::scan()
{
    if (!m_ready)
        return;
    xcb_connection_t* c = m_x11->connection();
    xcb_ewmh_get_windows_reply_t clients{};
    bool haveClients = xcb_ewmh_get_client_list_stacking_reply(&m_ewmh, xcb_ewmh_get_client_list_stacking(&m_ewmh, 0),
                                                               &clients, nullptr);
    if (!haveClients)
        haveClients =
            xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, 0), &clients, nullptr);
    std::uint32_t current = 0;
    const bool haveCurrent = xcb_ewmh_get_current_desktop_reply(&m_ewmh, xcb_ewmh_get_current_desktop(&m_ewmh, 0),
                                                                &current, nullptr);

    std::vector<xcb_window_t> windows;
    if (haveClients) {
        windows.assign(clients.windows, clients.windows + clients.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&clients);
    }

    // Follow every client's own changes (its state, desktop, size and mapping).
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : windows)
        if (std::find(m_watched.begin(), m_watched.end(), w) == m_watched.end())
            xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    m_watched = windows;

    // Ask for everything first, then collect the replies: one round trip in all.
    struct Asked {
        xcb_get_property_cookie_t state, desktop, type;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t w : windows)
        asked.push_back({xcb_ewmh_get_wm_state(&m_ewmh, w), xcb_ewmh_get_wm_desktop(&m_ewmh, w),
                         xcb_ewmh_get_wm_window_type(&m_ewmh, w), xcb_get_window_attributes(c, w),
                         xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, m_x11->root(), 0, 0)});

    std::vector<QRect> covering;
    for (const Asked& a : asked) {
        bool fullscreen = false, maxV = false, maxH = false, hidden = false, desktopType = false;
        xcb_ewmh_get_atoms_reply_t atoms;
        if (xcb_ewmh_get_wm_state_reply(&m_ewmh, a.state, &atoms, nullptr)) {
            for (std::uint32_t i = 0; i < atoms.atoms_len; ++i) {
                const xcb_atom_t s = atoms.atoms[i];
                fullscreen = fullscreen || s == m_ewmh._NET_WM_STATE_FULLSCREEN;
                maxV = maxV || s == m_ewmh._NET_WM_STATE_MAXIMIZED_VERT;
                maxH = maxH || s == m_ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
                hidden = hidden || s == m_ewmh._NET_WM_STATE_HIDDEN;
            }
            xcb_ewmh_get_atoms_reply_wipe(&atoms);
        }
        if (xcb_ewmh_get_wm_window_type_reply(&m_ewmh, a.type, &atoms, nullptr)) {
            for (std::uint32_t i = 0; i < atoms.atoms_len; ++i)
                desktopType = desktopType || atoms.atoms[i] == m_ewmh._NET_WM_WINDOW_TYPE_DESKTOP;
            xcb_ewmh_get_atoms_reply_wipe(&atoms);
        }
        std::uint32_t desktop = 0xFFFFFFFF;
        const bool haveDesktop = xcb_ewmh_get_wm_desktop_reply(&m_ewmh, a.desktop, &desktop, nullptr);
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, a.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, a.origin, nullptr));

        const bool onCurrent = !haveDesktop || !haveCurrent || desktop == 0xFFFFFFFF || desktop == current;
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if ((fullscreen || (maxV && maxH)) && !hidden && !desktopType && onCurrent && mapped && geometry && origin)
            covering.emplace_back(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    if (covering != m_covering) {
        m_covering = std::move(covering);
        if (onChanged)
            onChanged();
    }
}

} // namespace glimfen
