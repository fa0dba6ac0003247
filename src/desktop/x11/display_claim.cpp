/*
 * Takes an X selection with a small window of its own and reports when another client takes it
 * away. take() finds the screen, makes the window, then looks at and sets the owner under a server
 * grab; only a winner becomes an object, installed as a native event filter so that the loss
 * reaches onLost. The connection is Qt's, borrowed and not closed here. On a refusal take()
 * destroys its window before it describes the holder.
 */
#include "desktop/x11/display_claim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <unistd.h>

#include "desktop/x11/x11_reply.h"

namespace glimfen {

namespace {

xcb_window_t ownerOf(xcb_connection_t* c, xcb_atom_t selection)
{
    XcbReply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// Who holds the selection, as far as its window tells: "process 1234 on host".
QString holder(xcb_connection_t* c, xcb_window_t owner)
{
    const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
    // One 32-bit unit is asked for, so a whole answer is 4 bytes; the host name below gets at most
    // 16 units, 64 bytes.
    XcbReply<xcb_get_property_reply_t> pid(
        xcb_get_property_reply(c, xcb_get_property(c, 0, owner, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    XcbReply<xcb_get_property_reply_t> host(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 16), nullptr));
    QString process, machine;
    // A missing property comes back with format 0, so format and length are checked before the
    // value is read as a number.
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4)
        process = QStringLiteral("process %1").arg(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())));
    if (host && host->format == 8) {
        // Another program's text: its letters, digits, dots and dashes only.
        machine = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(host.get())),
                                      xcb_get_property_value_length(host.get()));
        machine.removeIf([](QChar ch) {
            return !(ch.unicode() < 128 && ch.isLetterOrNumber()) && ch != u'.' && ch != u'-';
        });
    }
    if (process.isEmpty() && machine.isEmpty())
        return QStringLiteral("another client");
    return (process.isEmpty() ? QStringLiteral("a process") : process) +
           (machine.isEmpty() ? QString() : QStringLiteral(" on ") + machine);
}

} // namespace

std::unique_ptr<DisplayClaim> DisplayClaim::take(QString* why)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) {
        // Nothing to claim on; the platform's own checks say what is missing.
        *why = QStringLiteral("cannot tell whether another Glimfen Desktop draws this display");
        return nullptr;
    }
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    // Zero means the display name could not be parsed. A name such as :0.1 gives screen 1.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // rem counts the roots left and reaches 0 past the last one: with two roots, screen 5 stops
    // after two steps. The first root is then used, with the number reset so that the selection's
    // name matches it.
    for (int i = 0; i < screenNumber && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (!roots.rem) {
        roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        screenNumber = 0;
    }
    const xcb_window_t root = roots.data->root;
    const xcb_atom_t selection = internAtom(c, ("_GLIMFEN_DESKTOP_S" + std::to_string(screenNumber)).c_str());
    const auto refuse = [&](xcb_window_t owner) {
        *why = QStringLiteral("another Glimfen Desktop (%1) already draws the desktop of the display %2, and this "
                              "one cannot reach it: it runs with another session bus, or as another user. This one "
                              "does not draw and exits; stop that one first, or start this one in its session")
                   .arg(holder(c, owner), qEnvironmentVariable("DISPLAY"));
        return std::unique_ptr<DisplayClaim>();
    };
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {1}; // override-redirect: no window manager ever sees it
    // An input-only window must have depth 0 and border width 0, or the server refuses it;
    // XCB_COPY_FROM_PARENT is 0 for the depth.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    const std::uint32_t pid = std::uint32_t(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    char name[256] = {};
    // One byte is held back so that a name cut short still ends in a zero for strlen.
    if (::gethostname(name, sizeof name - 1) == 0)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            std::uint32_t(std::strlen(name)), name);
    // Looked at and taken with the server grabbed, for the moment of two requests: of two
    // instances started at the same moment, the second finds the first's.
    xcb_grab_server(c);
    xcb_window_t owner = ownerOf(c, selection);
    if (owner == XCB_WINDOW_NONE) {
        // Setting the owner has no reply, so the owner is read again and compared with our window
        // below.
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        owner = ownerOf(c, selection);
    }
    // The ungrab can sit in the output buffer until a flush, and other clients wait until the
    // server has it, so both paths below flush before anything slower, such as refuse() asking
    // about the holder.
    xcb_ungrab_server(c);
    if (owner != window) {
        xcb_destroy_window(c, window);
        xcb_flush(c);
        return refuse(owner);
    }
    xcb_flush(c);
    std::unique_ptr<DisplayClaim> claim(new DisplayClaim(c, window, selection));
    QCoreApplication::instance()->installNativeEventFilter(claim.get());
    return claim;
}

DisplayClaim::DisplayClaim(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection)
    : m_connection(c), m_window(window), m_selection(selection)
{
}

DisplayClaim::~DisplayClaim()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (!xcb_connection_has_error(m_connection)) {
        xcb_destroy_window(m_connection, m_window);
        // Without this the destroy request could stay in the buffer and the selection would still
        // be ours.
        xcb_flush(m_connection);
    }
}

bool DisplayClaim::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7F) != XCB_SELECTION_CLEAR)
        return false;
    const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(e);
    // Clears of other selections, such as the clipboard, are left to Qt.
    if (clear->owner != m_window || clear->selection != m_selection)
        return false;
    if (onLost)
        onLost();
    return true;
}

} // namespace glimfen
