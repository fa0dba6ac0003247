#include "desktop/x11/x11_platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <xcb/randr.h>

#include "desktop/logind_session_source.h"
#include "desktop/power_profiles_source.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/x11/display_claim.h"
#include "desktop/x11/ewmh_coverage_source.h"
#include "desktop/qt/qt_screen_source.h"
#include "desktop/qt/qt_window_renderers.h"
#include "desktop/x11/randr_identity.h"
#include "desktop/x11/x11_desktop_window.h"
#include "desktop/x11/x11_display_sleep.h"
#include "desktop/x11/x11_events.h"

namespace glimfen {

namespace {
// Qt's own connection and the root window of its first screen: what the screens' RandR
// identities are read from when the private connection could not be opened.
std::uint32_t displayIDOnQtConnection(const QScreen& screen)
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = native ? native->connection() : nullptr;
    if (!c || xcb_connection_has_error(c))
        return 0;
    const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    return roots.rem ? randrDisplayID(c, roots.data->root, screen.name()) : 0;
}

// The server's word that its screens changed has the screen source look again: RandR's
// screen change, and a new configuration of the root window (what a monitor set, taken
// away or resized gives on servers that send no RandR event for it).
void watchScreenChanges(X11Events& x11, QtScreenSource* source)
{
    xcb_connection_t* c = x11.connection();
    std::uint8_t screenChange = 0;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb_randr_select_input(c, x11.root(), XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
        screenChange = randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY;
    }
    x11.selectOnRoot(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const xcb_window_t root = x11.root();
    x11.listen([screenChange, root, source = QPointer<QtScreenSource>(source)](const xcb_generic_event_t& e) {
        const std::uint8_t type = e.response_type & 0x7F;
        const bool rootConfigured =
            type == XCB_CONFIGURE_NOTIFY && reinterpret_cast<const xcb_configure_notify_event_t&>(e).window == root;
        if (source && ((screenChange && type == screenChange) || rootConfigured))
            source->recheck();
    });
}
} // namespace

DesktopPlatform makeX11Platform(bool useGl)
{
    // The render device draws with the windows' GL context; without one the windows cannot
    // show the native renderer, and Qt Quick's GL renderer would not start either.
    QtGlContext* context = startQtWindowRendering(useGl);

    std::shared_ptr<X11Events> x11 = X11Events::open();
    if (!x11)
        qInfo("glimfen-desktop: no X server connection of its own: covered screens, the X screen saver and DPMS "
              "are not followed");

    DesktopPlatform p;
    // Without a connection of its own, the screens are told apart on Qt's (and, failing
    // RandR there too, by their names: see QtScreenSource).
    auto screens = std::make_unique<QtScreenSource>(
        [x11](const QScreen& s) -> std::uint32_t {
            return x11 ? randrDisplayID(x11->connection(), x11->root(), s.name()) : displayIDOnQtConnection(s);
        },
        [x11](std::uint32_t id) -> std::optional<QRect> {
            return x11 ? randrMonitorRect(x11->connection(), x11->root(), id) : std::nullopt;
        });
    if (x11)
        watchScreenChanges(*x11, screens.get());
    p.screens = std::move(screens);
    p.power = std::make_unique<PowerProfilesSource>(QDBusConnection::systemBus());
    p.sleep = std::make_unique<ScreenSleepSource>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                                                  x11 ? std::make_unique<X11DisplaySleep>(x11) : nullptr);
    p.session = std::make_unique<LogindSessionSource>(QDBusConnection::systemBus());
    p.coverage = std::make_unique<EwmhCoverageSource>(x11);
    p.pointer = std::make_unique<QtPointerSource>();
    p.makeHost = [](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<X11DesktopWindow>(s.screen, s.geometry);
    };
    useQtWindowRenderers(p, context);
    return p;
}

std::optional<DesktopPlatform> makeX11Host(const HostOptions& options, DesktopRefusal* refusal)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        *refusal = {QStringLiteral("needs an X11 display (the platform is \"%1\")").arg(QGuiApplication::platformName()),
                    false};
        return std::nullopt;
    }
    QString why;
    std::shared_ptr<DisplayClaim> claim = DisplayClaim::take(&why);
    if (!claim) {
        *refusal = {why, false};
        return std::nullopt;
    }
    claim->onLost = [] {
        qWarning("glimfen-desktop: another Glimfen Desktop took over the desktop of this display: this one stops");
        QCoreApplication::exit(1);
    };
    DesktopPlatform p = makeX11Platform(!options.webRenderer);
    p.makePage = options.webPages;
    p.displayClaim = std::move(claim);
    return p;
}

} // namespace glimfen
