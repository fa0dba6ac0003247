#pragma once
// The desktop host on a Wayland session: the host's own connection to the compositor,
// the compositor's outputs, layer-shell surfaces drawn with EGL on that connection,
// coverage from foreign-toplevel where offered, and the same D-Bus sources as on X11
// (power-profiles-daemon, logind, the screen savers).

#include <optional>

#include <QString>

#include "desktop/desktop_controller.h"
#include "desktop/host_choice.h"

namespace glimfen {

// Connects to the compositor named by WAYLAND_DISPLAY, makes the EGL context on that
// connection and gives it to the render device (without one the native path is not
// taken), then the platform. None, with the reason in *why, when there is no connection;
// none with *noLayerShell set when the compositor does not offer wlr-layer-shell (GNOME).
std::optional<DesktopPlatform> makeWaylandPlatform(QString* why, bool* noLayerShell);

// The layer-shell host's factory in the hosts' table: the platform, or the refusal (a
// compositor without layer-shell gets the one said where nothing can show a background).
std::optional<DesktopPlatform> makeLayerShellHost(const HostOptions& options, DesktopRefusal* refusal);

// Whether the compositor named by WAYLAND_DISPLAY offers wlr-layer-shell, asked on a short
// connection of its own (usable before the application object exists). None when there is
// no connection.
std::optional<bool> waylandOffersLayerShell();

} // namespace glimfen
