#pragma once
// The desktop host on an X11 session: Qt's screens with RandR identities,
// power-profiles-daemon, logind, the desktop's screen saver, the X server's own screen
// saver and DPMS, EWMH coverage, and X11 desktop windows whose renderers present through
// the process's one Qt GL context.

#include "desktop/desktop_controller.h"

namespace glimfen {

// useGl: make the Qt GL context and give it to the render device (false: --renderer=web,
// GL is left alone). Without a context the native path is not taken, and Qt Quick draws
// with its software renderer. The windows' pages come from the web host (desktop/web/).
DesktopPlatform makeX11Platform(bool useGl);

} // namespace glimfen
