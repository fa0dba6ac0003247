/*
 * Assembles the X11 platform: makes the sources the desktop follows and sets the factories for
 * windows, renderers and pages. The private X connection is opened first because the screen, sleep
 * and coverage sources share it; when it is null they are still created. The render callbacks keep
 * the raw context pointer, so the context must outlive their use.
 */
#include "desktop/x11_platform.h"

#include <QDBusConnection>
#include <QScreen>

#include "desktop/engine_page.h"
#include "desktop/ewmh_coverage_source.h"
#include "desktop/logind_session_source.h"
#include "desktop/native_renderer.h"
#include "desktop/power_profiles_source.h"
#include "desktop/qt_screen_source.h"
#include "desktop/screen_identity.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/x11_desktop_window.h"
#include "desktop/x11_events.h"
#include "render/device.h"
#include "render/native_background.h"

namespace glimfen {

DesktopPlatform makeX11Platform(QtGlContext* context)
{
    std::shared_ptr<X11Events> x11 = X11Events::open();
    if (!x11)
        qInfo("glimfen-desktop: no X server connection of its own: covered screens, the X screen saver and DPMS "
              "are not followed");

    DesktopPlatform p;
    // The lambda holds its own share of the connection, which keeps it open for as long as the
    // screen source can ask for an identity. Without a connection every screen gets 0.
    p.screens = std::make_unique<QtScreenSource>([x11](const QScreen& s) -> std::uint32_t {
        return x11 ? randrDisplayID(x11->connection(), x11->root(), s.name()) : 0;
    });
    p.power = std::make_unique<PowerProfilesSource>(QDBusConnection::systemBus());
    p.sleep = std::make_unique<ScreenSleepSource>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), x11);
    p.session = std::make_unique<LogindSessionSource>(QDBusConnection::systemBus());
    p.coverage = std::make_unique<EwmhCoverageSource>(x11);
    p.pointer = std::make_unique<QtPointerSource>();
    p.makeHost = [](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<X11DesktopWindow>(s.screen, s.geometry);
    };
    // Evaluated at each call, not once while the platform is put together.
    p.nativeAvailable = [context] { return context && render::NativeBackground::available(); };
    p.cpu = std::make_unique<ProcessCpuSource>();
    p.glRenderer = [] {
        const render::Device* d = render::Device::shared();
        return d ? std::string(d->name()) : std::string();
    };
    // Without a context makeRenderer is not assigned here.
    if (context)
        p.makeRenderer = [context](WindowHost& host) { return NativeRenderer::inWindow(host, *context); };
    p.makePage = [](WindowHost& host) { return EnginePage::create(host, enginePagePath()); };
    return p;
}

} // namespace glimfen
