/*
 * Connects to the compositor, makes the GL context and fills a platform with its sources and its
 * factories for hosts and renderers. A missing connection or layer shell ends the attempt, while a
 * missing context only leaves out the native renderer. The connection is shared by the screen
 * source, the coverage source and the host factory; the context is passed on as a bare pointer.
 */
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
#include "view/gl_setup.h"

namespace glimfen {

std::optional<DesktopPlatform> makeWaylandPlatform(QString* why, bool* noLayerShell)
{
    *noLayerShell = false;
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open(why);
    if (!connection)
        return std::nullopt;
    if (!connection->layerShell()) {
        *noLayerShell = true;
        // The flag alone marks this case; no reason is written to *why here.
        return std::nullopt;
    }

    // The device's context, made on the connection (owned by the device); null when there
    // is none.
    std::string reason;
    std::unique_ptr<WaylandEglContext> made = WaylandEglContext::create(connection->display(), &reason);
    // Not fatal: the platform is still built, but with a null context and no renderer factory.
    if (!made)
        qWarning("glimfen-desktop: no OpenGL 3.3 core context on the Wayland connection: %s", reason.c_str());
    WaylandEglContext* const context = startRendering(std::move(made), "glimfen-desktop");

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
    // The copy of the shared pointer keeps the connection alive as long as this factory exists.
    // The context may be null here.
    p.makeHost = [connection, context](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<LayerSurfaceHost>(connection, context, s.displayID, s.geometry);
    };
    p.useRenderDevice(context != nullptr);
    if (context)
        p.makeRenderer = [context](WindowHost& host) -> std::unique_ptr<BackgroundRenderer> {
            // The factory is handed the general host type, but the view needs a layer surface;
            // another kind of host gets no renderer.
            auto* surface = dynamic_cast<LayerSurfaceHost*>(&host);
            if (!surface)
                return nullptr;
            // The view keeps references to the host and the context, and its destructor still
            // calls the host, so both must outlive the renderer.
            return std::make_unique<NativeRenderer>(std::make_unique<LayerSurfaceView>(*surface, *context));
        };
    return p;
}

std::optional<DesktopPlatform> makeLayerShellHost(const HostOptions&, DesktopRefusal* refusal)
{
    QString why;
    bool noLayerShell = false;
    std::optional<DesktopPlatform> p = makeWaylandPlatform(&why, &noLayerShell);
    // The flag is tested first because the result is empty in both failure cases, and only a
    // failed connection has its reason in why.
    if (noLayerShell)
        *refusal = noLayerShellRefusal();
    else if (!p)
        *refusal = {why, false};
    return p;
}

} // namespace glimfen
