#pragma once
// One Glimfen Desktop draws the desktop of an X screen: the one that owns the selection
// _GLIMFEN_DESKTOP_S<screen> (as a window manager owns WM_S<screen>). The session bus keeps
// a second start out only when it is the same bus; two instances started with buses of
// their own (dbus-run-session, another login on the same display) would otherwise each
// stack their windows under the other's. The owner is a small window of ours, never
// mapped, whose _NET_WM_PID and WM_CLIENT_MACHINE name the process; the X server ends the
// ownership when our connection closes, so a crashed instance leaves nothing behind.

#include <functional>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QString>
#include <xcb/xcb.h>

namespace glimfen {

class DisplayClaim final : public QAbstractNativeEventFilter {
public:
    // Takes the selection on Qt's connection for its default screen. Null, with `why` saying
    // who holds it, when another client does.
    static std::unique_ptr<DisplayClaim> take(QString* why);
    // Gives the selection up (the window goes), so a next start need not wait for our
    // connection to close.
    ~DisplayClaim() override;
    DisplayClaim(const DisplayClaim&) = delete;
    DisplayClaim& operator=(const DisplayClaim&) = delete;

    // Another client took the selection from us (one that takes it without looking first):
    // this process is to stop drawing.
    std::function<void()> onLost;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    DisplayClaim(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection);
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_selection;
};

} // namespace glimfen
