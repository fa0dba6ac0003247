#pragma once
// The desktop controller's sources and window factories on an X11 session: Qt's screens
// with RandR identities, power-profiles-daemon, logind, the screen savers and DPMS,
// EWMH coverage, and X11 desktop windows whose renderers present through `context`.

#include "desktop/desktop_controller.h"

namespace glimfen {

class QtGlContext;

// context: the render device's context (given to the device before this call); null
// when there is none, and then the native path is not taken.
DesktopPlatform makeX11Platform(QtGlContext* context);

} // namespace glimfen
