#pragma once
// A private connection to the X server for the sources that listen to it (coverage,
// the server's screen saver, DPMS). Its event masks are its own, so selecting events on
// the root window never disturbs the ones Qt selected on its connection. Events are read
// on the main thread when the connection's socket is readable.
//
// Waiting for a reply on this connection (an atom, RandR identities, the client list,
// DPMS) makes xcb read whatever events arrived before the reply into its own queue, where
// the socket no longer shows them. So every time the main event loop is about to sleep,
// whatever is queued is dispatched: one place for every reply wait, and events never wait
// for the next unrelated one.

#include <functional>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace glimfen {

class X11Events {
public:
    // Connects to $DISPLAY; null when there is no X server. The end-to-end tests set
    // GLIMFEN_TEST_REFUSE_PRIVATE_X11 to start the program as if the server refused
    // this connection.
    static std::shared_ptr<X11Events> open();
    ~X11Events();
    X11Events(const X11Events&) = delete;
    X11Events& operator=(const X11Events&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    // The number of the X screen whose root this is (as in _NET_WM_CM_S0).
    int screenNumber() const { return m_screenNumber; }
    // Every event read from the connection is handed to every listener.
    void listen(std::function<void(const xcb_generic_event_t&)> listener);
    // Reads what is queued (also what earlier replies left behind) and dispatches it.
    void dispatch();
    // Dispatches what replies left in xcb's queue, without reading the socket.
    void dispatchQueued();
    xcb_atom_t atom(const char* name);
    // Adds to the events this connection selects on the root window (every source that
    // listens there adds its own; none takes another's away).
    void selectOnRoot(std::uint32_t eventMask);

private:
    X11Events(xcb_connection_t* c, xcb_window_t root, int screenNumber);
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    int m_screenNumber;
    std::uint32_t m_rootMask = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QMetaObject::Connection m_beforeSleep;
    std::vector<std::function<void(const xcb_generic_event_t&)>> m_listeners;
};

} // namespace glimfen
