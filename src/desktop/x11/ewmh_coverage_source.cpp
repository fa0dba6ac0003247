/*
 * Works out which screens are covered by other programs' windows and keeps this program's desktop
 * windows below other programs' desktop icon windows. X events only start a timer; scan() then
 * reads the whole window state again, so no event has to be interpreted by itself. Each scan lets
 * keepBelowIcons() ask for restacks, stores the results and calls onChanged if something differs.
 * A restack that is refused or undone too often ends in giveWay(), whose list iconsOver() takes
 * into account. covered() and iconsOver() answer from the last scan without asking the X server.
 */
#include "desktop/x11/ewmh_coverage_source.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <QDebug>
#include <unistd.h>
#include <xcb/xfixes.h>

#include "desktop/x11/x11_events.h"
#include "desktop/x11/x11_reply.h"

namespace glimfen {

namespace {
template <class T>
using Reply = XcbReply<T>;
// The time a window manager has to carry out a restack before it is taken as refused.
constexpr qint64 answerMs = 5000;
} // namespace

// True when the window covers at least three quarters of the screen, compared without division. On
// a 1920x1080 screen a 1920x1040 window gives 7,987,200 against 6,220,800 and counts; a 960x1080
// half gives 4,147,200 and does not. The 64-bit products keep very large sizes from overflowing.
bool spansScreen(const QRect& window, const QRect& screen)
{
    const QRect both = window.intersected(screen);
    if (both.isEmpty())
        return false;
    return 4 * qint64(both.width()) * both.height() >= 3 * qint64(screen.width()) * screen.height();
}

EwmhCoverageSource::EwmhCoverageSource(std::shared_ptr<X11Events> x11) : m_x11(std::move(x11))
{
    // Restarting a running single-shot timer puts it off, so a burst of events leads to one scan
    // once the queue has been worked through.
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &EwmhCoverageSource::scan);
    // No event arrives when a window manager ignores a restack, so this timer brings about the
    // scan that notices the silence.
    m_answerDue.setSingleShot(true);
    connect(&m_answerDue, &QTimer::timeout, this, &EwmhCoverageSource::scan);
    // Without a connection, or without the atoms below, m_ready stays false: scan() returns at
    // once, nothing counts as covered, and the destructor has nothing to wipe.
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
    m_wmClass = m_x11->atom("WM_CLASS");
    // The owner of this selection is the running compositing manager; the name ends in the screen
    // number, _NET_WM_CM_S0 for screen 0.
    m_compositorSelection = m_x11->atom(("_NET_WM_CM_S" + std::to_string(m_x11->screenNumber())).c_str());
    // A compositing manager that starts or ends changes how see-through icon windows look.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present && m_compositorSelection != XCB_ATOM_NONE) {
        // XFixes expects each client to state its version before it uses other requests of the
        // extension, so this query comes before the selection is watched.
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (version) {
            xcb_xfixes_select_selection_input(c, m_x11->root(), m_compositorSelection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            // Extension events are numbered from a base the server assigns at run time. Zero means
            // the selection is not watched, which the listener tests before comparing.
            m_selectionNotify = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        }
    }
    m_x11->listen([this](const xcb_generic_event_t& e) {
        // The top bit marks events sent by another client with SendEvent; masking it off lets them
        // match the same types.
        const std::uint8_t type = e.response_type & 0x7f;
        if (m_selectionNotify && type == m_selectionNotify) {
            m_coalesce.start();
            return;
        }
        switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            // The client lists and the current desktop are properties of the root window, state
            // and desktop number those of single clients. The window is not compared, as any of
            // these changes calls for the same full scan.
            if (p.atom == m_ewmh._NET_CLIENT_LIST_STACKING || p.atom == m_ewmh._NET_CLIENT_LIST ||
                p.atom == m_ewmh._NET_CURRENT_DESKTOP || p.atom == m_ewmh._NET_WM_STATE ||
                p.atom == m_ewmh._NET_WM_DESKTOP)
                m_coalesce.start();
            break;
        }
        // Clients report their own changes through the structure mask set in scan(). Creation is
        // reported only to those who watch the parent, so it arrives here once scan() has begun
        // following the root's children.
        case XCB_CONFIGURE_NOTIFY:
        case XCB_CREATE_NOTIFY:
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

// Each window is judged alone: two windows that fill half the screen each do not add up to a
// covered one.
bool EwmhCoverageSource::covered(const QRect& geometry)
{
    return std::any_of(m_covering.begin(), m_covering.end(),
                       [&](const QRect& r) { return spansScreen(r, geometry); });
}

std::optional<IconCover> EwmhCoverageSource::iconsOver(const QRect& geometry)
{
    return iconsCovering(m_desktops, geometry, m_compositing, m_givenWay);
}

void EwmhCoverageSource::scan()
{
    if (!m_ready)
        return;
    xcb_connection_t* c = m_x11->connection();
    const int screen = m_x11->screenNumber();
    // This request and the next are sent early and their replies read further down, so they travel
    // with the calls in between and need no waits of their own.
    const xcb_get_selection_owner_cookie_t compositor = xcb_get_selection_owner(c, m_compositorSelection);
    const xcb_get_property_cookie_t supportedCookie = xcb_ewmh_get_supported(&m_ewmh, screen);
    xcb_ewmh_get_windows_reply_t clients{};
    // The stacking list comes first because the order of desktop windows matters below; the plain
    // client list is the fallback, which still lets covering windows be found.
    bool haveClients = xcb_ewmh_get_client_list_stacking_reply(
        &m_ewmh, xcb_ewmh_get_client_list_stacking(&m_ewmh, screen), &clients, nullptr);
    if (!haveClients)
        haveClients =
            xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, screen), &clients, nullptr);
    std::uint32_t current = 0;
    const bool haveCurrent = xcb_ewmh_get_current_desktop_reply(
        &m_ewmh, xcb_ewmh_get_current_desktop(&m_ewmh, screen), &current, nullptr);
    bool wmRestacks = false;
    xcb_ewmh_get_atoms_reply_t supported;
    if (xcb_ewmh_get_supported_reply(&m_ewmh, supportedCookie, &supported, nullptr)) {
        for (std::uint32_t i = 0; i < supported.atoms_len; ++i)
            wmRestacks = wmRestacks || supported.atoms[i] == m_ewmh._NET_RESTACK_WINDOW;
        xcb_ewmh_get_atoms_reply_wipe(&supported);
    }
    {
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, compositor, nullptr));
        m_compositing = owner && owner->owner != XCB_WINDOW_NONE;
    }

    std::vector<xcb_window_t> windows;
    if (haveClients) {
        windows.assign(clients.windows, clients.windows + clients.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&clients);
    }
    // No window manager keeps a client list: the root's own children, bottom to top, are
    // the stacking order (for the desktop windows only; nothing else is taken as covering).
    const bool fromTree = !haveClients;
    if (fromTree) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_x11->root()), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        // Without a client list no root property announces new or restacked windows, so the root's
        // children are followed instead. The flag makes this a single request, however often the
        // tree is read.
        if (!m_followTree) {
            m_followTree = true;
            m_x11->selectOnRoot(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        }
    }

    // Follow every client's own changes (its state, desktop, size and mapping).
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Only windows not seen in the last scan need the request. The server keeps an event mask for
    // each client, so this does not disturb what the window's owner receives.
    if (!fromTree)
        for (xcb_window_t w : windows)
            if (std::find(m_watched.begin(), m_watched.end(), w) == m_watched.end())
                xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    // Replacing the list forgets windows that are gone, so an id the server hands out again is
    // followed anew. In tree mode it is emptied, and all clients are selected again should a list
    // appear.
    m_watched = fromTree ? std::vector<xcb_window_t>() : windows;

    // Ask for everything first, then collect the replies: one round trip in all.
    struct Asked {
        xcb_window_t window;
        xcb_get_property_cookie_t state, desktop, type, pid, wmClass;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    // The property length counts units of four bytes, so up to 1024 bytes of WM_CLASS are read.
    // Translating the window's own corner gives its place on the root even inside a window
    // manager's frame, where its geometry is relative to that frame.
    for (xcb_window_t w : windows)
        asked.push_back({w, xcb_ewmh_get_wm_state(&m_ewmh, w), xcb_ewmh_get_wm_desktop(&m_ewmh, w),
                         xcb_ewmh_get_wm_window_type(&m_ewmh, w), xcb_ewmh_get_wm_pid(&m_ewmh, w),
                         xcb_get_property(c, 0, w, m_wmClass, XCB_ATOM_STRING, 0, 256),
                         xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                         xcb_translate_coordinates(c, w, m_x11->root(), 0, 0)});

    const std::uint32_t ourPid = std::uint32_t(getpid());
    std::vector<QRect> covering;
    std::vector<StackedDesktop> desktops;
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
        // 0xFFFFFFFF is the EWMH value for a window shown on all desktops. As the starting value
        // it also makes a window without the property count as being on the current one.
        std::uint32_t desktop = 0xFFFFFFFF, pid = 0;
        const bool haveDesktop = xcb_ewmh_get_wm_desktop_reply(&m_ewmh, a.desktop, &desktop, nullptr);
        const bool havePid = xcb_ewmh_get_wm_pid_reply(&m_ewmh, a.pid, &pid, nullptr);
        Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, a.wmClass, nullptr));
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, a.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, a.origin, nullptr));

        const bool onCurrent = !haveDesktop || !haveCurrent || desktop == 0xFFFFFFFF || desktop == current;
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // A window can vanish between the list and these requests; its replies are then null and
        // it is left out. The test comes after all replies have been taken, so that none stays
        // waiting in the connection.
        if (!mapped || !geometry || !origin)
            continue;
        const QRect rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (desktopType) {
            StackedDesktop d;
            d.id = a.window;
            d.rect = rect;
            // A desktop window that states no process id counts as another program's.
            d.ours = havePid && pid == ourPid;
            // A depth of 32 bits means the window has an alpha channel, so it can be see-through
            // when something composites it.
            d.argb = geometry->depth == 32;
            if (wmClass && wmClass->format == 8)
                d.program = programOfClass(QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                                      xcb_get_property_value_length(wmClass.get())));
            desktops.push_back(std::move(d));
        } else if (!fromTree && (fullscreen || (maxV && maxH)) && !hidden && onCurrent) {
            // Being maximized in one direction only is not enough. Whether the rectangle really
            // fills a given screen is left to covered().
            covering.push_back(rect);
        }
    }
    // Their windows that went away take back ours giving way to them.
    const std::vector<std::uint32_t> givenWay = m_givenWay;
    std::erase_if(m_givenWay, [&](std::uint32_t id) {
        return std::none_of(desktops.begin(), desktops.end(), [&](const StackedDesktop& d) { return d.id == id; });
    });
    // Has to run before the comparison below, since it can extend m_givenWay.
    keepBelowIcons(desktops, wmRestacks && !fromTree);

    // m_compositing was already overwritten above, so the previous value is taken from
    // m_compositingSeen.
    const bool changed = covering != m_covering || desktops != m_desktops || m_compositing != m_compositingSeen ||
                         givenWay != m_givenWay;
    // Said once for each icon window and how it looks (not again when only the order changed).
    std::vector<StackedDesktop> theirs;
    std::copy_if(desktops.begin(), desktops.end(), std::back_inserter(theirs), [](const auto& d) { return !d.ours; });
    std::sort(theirs.begin(), theirs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    if (theirs != m_theirsSeen || m_compositing != m_compositingSeen)
        for (const StackedDesktop& d : theirs)
            qInfo("glimfen-desktop: %s's desktop window at %d,%d %dx%d: %s", qPrintable(d.program), d.rect.x(),
                  d.rect.y(), d.rect.width(), d.rect.height(),
                  !d.argb ? "opaque" : m_compositing ? "see-through" : "see-through, but nothing composites it");
    m_covering = std::move(covering);
    m_desktops = std::move(desktops);
    m_compositingSeen = m_compositing;
    m_theirsSeen = std::move(theirs);
    // Called last, with all members updated, so that a handler that asks covered() or iconsOver()
    // gets the new state.
    if (changed && onChanged)
        onChanged();
}

// Takes the desktop windows in stacking order and asks for the moves that bring ours below the
// others. It does not wait for an answer: a move that worked shows up in a later scan as an empty
// list of moves, a refused one as the same moves with the same order.
void EwmhCoverageSource::keepBelowIcons(const std::vector<StackedDesktop>& stack, bool byWindowManager)
{
    const std::vector<Restack> moves = restacksNeeded(stack);
    if (moves.empty()) {
        m_asked.clear();  // done: a later change of order is asked for again
        return;
    }
    // The same moves while nothing has changed yet are on their way already.
    std::vector<std::uint32_t> order;
    for (const StackedDesktop& d : stack)
        order.push_back(d.id);
    // Scans during the wait end here without asking twice. If the timer fires after 4,750 of the
    // 5,000 ms, it is started again for 251 ms, the extra one making sure the limit has passed
    // next time.
    if (moves == m_asked && order == m_askedOrder) {
        // Nothing has moved since: once the window manager has had its time, it will not.
        if (m_lastAskAt.isValid() && m_lastAskAt.elapsed() >= answerMs)
            giveWay(stack);
        else if (m_lastAskAt.isValid() && !m_answerDue.isActive())  // a timer may fire a little early
            m_answerDue.start(int(answerMs - m_lastAskAt.elapsed()) + 1);
        return;
    }
    // A window manager that puts ours back above the icons each time is not fought.
    if (!m_askedAt.isValid() || m_askedAt.elapsed() > 10000) {
        m_askedAt.start();
        m_asksSince = 0;
    }
    if (++m_asksSince > 5) {
        giveWay(stack);
        return;
    }
    // Moves and order are kept together: if the order changes while the same moves are still
    // needed, something has reacted, and the request is sent again rather than taken as refused.
    m_asked = moves;
    m_askedOrder = std::move(order);
    m_lastAskAt.start();
    m_answerDue.start(int(answerMs));
    xcb_connection_t* c = m_x11->connection();
    for (const Restack& m : moves) {
        const auto sibling = std::find_if(stack.begin(), stack.end(),
                                          [&](const StackedDesktop& d) { return d.id == m.sibling; });
        qInfo("glimfen-desktop: our window 0x%x goes below %s's desktop window 0x%x", m.window,
              sibling != stack.end() ? qPrintable(sibling->program) : "another program", m.sibling);
        if (byWindowManager) {
            // Source 2: a pager or other tool acting for the user; the window manager keeps
            // its own layers and moves ours directly below the sibling.
            xcb_ewmh_request_restack_window(&m_ewmh, m_x11->screenNumber(), m.window, m.sibling,
                                            XCB_STACK_MODE_BELOW);
        } else {
            // X reads the values in the order of their mask bits, sibling before stack mode. A
            // window manager that redirects such requests can still refuse this one, which the
            // timer started above then finds out.
            const std::uint32_t values[] = {m.sibling, XCB_STACK_MODE_BELOW};
            xcb_configure_window(c, m.window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
    }
    // No reply is awaited here, so without the flush the requests could stay in the output buffer
    // while the answer time runs.
    xcb_flush(c);
}

// Records the other programs' windows that ours could not be placed below. The ids are theirs, so
// an entry ends when that window is gone, which scan() checks; one already listed is neither added
// nor logged again.
void EwmhCoverageSource::giveWay(const std::vector<StackedDesktop>& stack)
{
    for (const Restack& m : restacksNeeded(stack)) {
        if (std::find(m_givenWay.begin(), m_givenWay.end(), m.sibling) != m_givenWay.end())
            continue;
        const auto sibling = std::find_if(stack.begin(), stack.end(),
                                          [&](const StackedDesktop& d) { return d.id == m.sibling; });
        qInfo("glimfen-desktop: the window manager keeps our window above %s's desktop icons: ours gives way "
              "on that screen while they are there",
              sibling != stack.end() ? qPrintable(sibling->program) : "another program");
        m_givenWay.push_back(m.sibling);
    }
    // With no request remembered, a later scan that still needs the moves may ask again, within
    // the limit on requests.
    m_asked.clear();
    m_askedOrder.clear();
}

} // namespace glimfen
