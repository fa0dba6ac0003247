#include "desktop/wayland/wayland_platform.h"

#include <QDBusConnection>

#include "desktop/logind_session_source.h"
#include "desktop/native_renderer.h"
#include "desktop/power_profiles_source.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/wayland/layer_surface_host.h"
#include "desktop/wayland/layer_surface_view.h"
#include "desktop/wayland/toplevel_coverage_source.h"
#include "desktop/wayland/wayland_connection.h"
#include "desktop/wayland/wayland_egl_context.h"
#include "desktop/wayland/wayland_screen_source.h"
#include "render/device.h"
#include "render/native_background.h"

namespace glimfen {

namespace {

// The device's context, made on the connection (owned by the device); null when there is
// none.
WaylandEglContext* startRendering(WaylandConnection& connection)
{
    std::string why;
    std::unique_ptr<WaylandEglContext> made = WaylandEglContext::create(connection.display(), &why);
    WaylandEglContext* context = made.get();
    if (!made) {
        qWarning("glimfen-desktop: no OpenGL 3.3 core context on the Wayland connection: %s", why.c_str());
        return nullptr;
    }
    if (!render::Device::useContext(std::move(made)))
        return nullptr;
    if (render::Device::available())
        qInfo("glimfen-desktop: drawing with %s", render::Device::shared()->name());
    else
        qWarning("glimfen-desktop: the renderer cannot run (no device or shader library)");
    return context;
}

} // namespace

std::shared_ptr<WaylandConnection> connectToCompositor(QString* why)
{
    return WaylandConnection::open(why);
}

bool offersLayerShell(const WaylandConnection& connection)
{
    return connection.layerShell() != nullptr;
}

DesktopPlatform makeWaylandPlatform(std::shared_ptr<WaylandConnection> connection)
{
    WaylandEglContext* context = startRendering(*connection);

    DesktopPlatform p;
    p.screens = std::make_unique<WaylandScreenSource>(connection);
    p.power = std::make_unique<PowerProfilesSource>(QDBusConnection::systemBus());
    // No X server here: the screen savers on the session bus and logind's suspend.
    p.sleep = std::make_unique<ScreenSleepSource>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), nullptr);
    p.session = std::make_unique<LogindSessionSource>(QDBusConnection::systemBus());
    if (connection->offersForeignToplevels())
        p.coverage = std::make_unique<ToplevelCoverageSource>(connection);
    else
        qInfo("glimfen-desktop: the compositor does not list windows (no foreign-toplevel protocol): screens are "
              "never taken as covered");
    // A layer surface with an empty input region gets no pointer events, and no common
    // protocol tells a client where the pointer is.
    qInfo("glimfen-desktop: the compositor does not tell where the pointer is: the pointer reaction is inactive");
    p.makeHost = [connection, context](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<LayerSurfaceHost>(connection, context, s.displayID, s.geometry);
    };
    p.nativeAvailable = [context] { return context && render::NativeBackground::available(); };
    p.cpu = std::make_unique<ProcessCpuSource>();
    p.glRenderer = [] {
        const render::Device* d = render::Device::shared();
        return d ? std::string(d->name()) : std::string();
    };
    if (context)
        p.makeRenderer = [context](WindowHost& host) -> std::unique_ptr<BackgroundRenderer> {
            auto* surface = dynamic_cast<LayerSurfaceHost*>(&host);
            if (!surface)
                return nullptr;
            return std::make_unique<NativeRenderer>(std::make_unique<LayerSurfaceView>(*surface, *context));
        };
    return p;
}

} // namespace glimfen
