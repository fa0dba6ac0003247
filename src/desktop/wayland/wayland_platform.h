#pragma once
// The desktop controller's sources and window factories on a Wayland session: the
// compositor's outputs, layer-shell surfaces drawn with EGL on the host's own connection,
// coverage from foreign-toplevel where offered, and the same D-Bus sources as on X11
// (power-profiles-daemon, logind, the screen savers).

#include <memory>

#include <QString>

#include "desktop/desktop_controller.h"

namespace glimfen {

class WaylandConnection;

// The host's own connection to the compositor named by WAYLAND_DISPLAY; nullptr with the
// reason in *why when there is none.
std::shared_ptr<WaylandConnection> connectToCompositor(QString* why);
// The compositor offers wlr-layer-shell (GNOME does not).
bool offersLayerShell(const WaylandConnection& connection);

// Makes the EGL context on the connection and gives it to the render device (without one
// the native path is not taken), then the platform.
DesktopPlatform makeWaylandPlatform(std::shared_ptr<WaylandConnection> connection);

} // namespace glimfen
