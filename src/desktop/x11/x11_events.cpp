/*
 * Opens a separate xcb connection and fans its events out to listeners. Two triggers feed them:
 * the socket notifier runs dispatch(), and the event loop's aboutToBlock signal runs
 * dispatchQueued(). open() belongs after the thread's event dispatcher exists, since the
 * constructor hooks up only the one it finds then.
 */
#include "desktop/x11/x11_events.h"

#include "desktop/x11/x11_reply.h"

#include <cstdlib>
#include <cstring>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

namespace glimfen {

std::shared_ptr<X11Events> X11Events::open()
{
    if (std::getenv("GLIMFEN_TEST_REFUSE_PRIVATE_X11"))
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through a connection object in an error state, which still has
    // to be released.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::shared_ptr<X11Events>(new X11Events(c, it.data->root, screenNumber));
}

X11Events::X11Events(xcb_connection_t* c, xcb_window_t root, int screenNumber)
    : m_connection(c), m_root(root), m_screenNumber(screenNumber)
{
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { dispatch(); });
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        m_beforeSleep = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { dispatchQueued(); });
}

X11Events::~X11Events()
{
    // Both hooks use the connection, so they go before it is closed.
    QObject::disconnect(m_beforeSleep);
    m_notifier.reset();
    xcb_disconnect(m_connection);
}

void X11Events::listen(std::function<void(const xcb_generic_event_t&)> listener)
{
    m_listeners.push_back(std::move(listener));
}

void X11Events::dispatch()
{
    while (const XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(m_connection)}) {
        // A listener must not call listen() from here: growing the vector would invalidate this
        // loop.
        for (auto& l : m_listeners)
            l(*e);
    }
    // A broken connection can leave the socket readable for good, and the notifier would then fire
    // without end.
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}

void X11Events::dispatchQueued()
{
    // Called before every sleep of the event loop: cheap when nothing is queued.
    while (const XcbReply<xcb_generic_event_t> e{xcb_poll_for_queued_event(m_connection)}) {
        for (auto& l : m_listeners)
            l(*e);
    }
}

void X11Events::selectOnRoot(std::uint32_t eventMask)
{
    // The request replaces this connection's earlier mask on the root, so the union is sent:
    // 0x20000 and later 0x400000 make the second request 0x420000.
    m_rootMask |= eventMask;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &m_rootMask);
    xcb_flush(m_connection);
}

xcb_atom_t X11Events::atom(const char* name)
{
    return internAtom(m_connection, name);
}

} // namespace glimfen
