#pragma once
// The desktop host on GNOME on Wayland, in the program our GNOME Shell extension starts:
// Qt's screens (the Wayland outputs), one GnomeDesktopWindow per screen drawn with the Qt
// GL context, the coverage, lock and pointer the extension reports, and the same D-Bus
// sources as elsewhere (power-profiles-daemon, logind, the screen savers).

#include <optional>

#include "desktop/desktop_controller.h"
#include "desktop/host_choice.h"

namespace glimfen {

// useGl: as for the X11 host (false: --renderer=web).
DesktopPlatform makeGnomePlatform(bool useGl);

// The GNOME host's factory in the hosts' table: the platform, whose windows show the web
// page where the native renderer cannot run.
std::optional<DesktopPlatform> makeGnomeHost(const HostOptions& options, DesktopRefusal* refusal);

} // namespace glimfen
