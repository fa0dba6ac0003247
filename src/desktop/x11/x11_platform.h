#pragma once
// The desktop host on an X11 session: Qt's screens with RandR identities,
// power-profiles-daemon, logind, the desktop's screen saver, the X server's own screen
// saver and DPMS, EWMH coverage, and X11 desktop windows whose renderers present through
// the process's one Qt GL context.

#include <optional>

#include "desktop/desktop_controller.h"
#include "desktop/host_choice.h"

namespace glimfen {

// useGl: make the Qt GL context and give it to the render device (false: --renderer=web,
// GL is left alone). Without a context the native path is not taken, and Qt Quick draws
// with its software renderer. The windows' pages come from the web host (desktop/web/).
DesktopPlatform makeX11Platform(bool useGl);

// The X11 host's factory in the hosts' table: needs Qt on xcb, takes the display's claim
// (one instance draws a display, whichever session bus it runs with: display_claim.h; an
// instance whose claim is taken from it exits with 1), then the platform, whose windows
// show the web page where the native renderer cannot run.
std::optional<DesktopPlatform> makeX11Host(const HostOptions& options, DesktopRefusal* refusal);

} // namespace glimfen
