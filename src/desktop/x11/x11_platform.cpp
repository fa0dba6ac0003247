#include "desktop/x11/x11_platform.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

#include "desktop/engine_page.h"
#include "desktop/x11/ewmh_coverage_source.h"
#include "desktop/logind_session_source.h"
#include "desktop/native_renderer.h"
#include "desktop/power_profiles_source.h"
#include "desktop/x11/qt_screen_source.h"
#include "desktop/screen_identity.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/x11/x11_desktop_window.h"
#include "desktop/x11/x11_events.h"
#include "render/device.h"
#include "render/native_background.h"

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
} // namespace

DesktopPlatform makeX11Platform(QtGlContext* context)
{
    std::shared_ptr<X11Events> x11 = X11Events::open();
    if (!x11)
        qInfo("glimfen-desktop: no X server connection of its own: covered screens, the X screen saver and DPMS "
              "are not followed");

    DesktopPlatform p;
    // Without a connection of its own, the screens are told apart on Qt's (and, failing
    // RandR there too, by their names: see QtScreenSource).
    p.screens = std::make_unique<QtScreenSource>([x11](const QScreen& s) -> std::uint32_t {
        return x11 ? randrDisplayID(x11->connection(), x11->root(), s.name()) : displayIDOnQtConnection(s);
    });
    p.power = std::make_unique<PowerProfilesSource>(QDBusConnection::systemBus());
    p.sleep = std::make_unique<ScreenSleepSource>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), x11);
    p.session = std::make_unique<LogindSessionSource>(QDBusConnection::systemBus());
    p.coverage = std::make_unique<EwmhCoverageSource>(x11);
    p.pointer = std::make_unique<QtPointerSource>();
    p.makeHost = [](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<X11DesktopWindow>(s.screen, s.geometry);
    };
    p.nativeAvailable = [context] { return context && render::NativeBackground::available(); };
    p.cpu = std::make_unique<ProcessCpuSource>();
    p.glRenderer = [] {
        const render::Device* d = render::Device::shared();
        return d ? std::string(d->name()) : std::string();
    };
    if (context)
        p.makeRenderer = [context](WindowHost& host) { return NativeRenderer::inWindow(host, *context); };
    p.makePage = [](WindowHost& host) { return EnginePage::create(host, enginePagePath()); };
    return p;
}

} // namespace glimfen
