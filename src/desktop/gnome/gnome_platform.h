#pragma once
// The desktop host on GNOME on Wayland, in the program our GNOME Shell extension starts:
// Qt's screens (the Wayland outputs), one GnomeDesktopWindow per screen drawn with the Qt
// GL context, the coverage, lock and pointer the extension reports, and the same D-Bus
// sources as elsewhere (power-profiles-daemon, logind, the screen savers).

#include "desktop/desktop_controller.h"

namespace glimfen {

// useGl: as for the X11 host (false: --renderer=web).
DesktopPlatform makeGnomePlatform(bool useGl);

} // namespace glimfen
