#pragma once
// Hosts whose desktop windows are Qt windows (the X11 host, GNOME's): the process's one Qt
// GL context, made and handed to the render device, and a renderer per window drawing
// through it.

#include "desktop/desktop_controller.h"

namespace glimfen {

class QtGlContext;

// useGl: make the Qt GL context and give it to the render device (false: --renderer=web,
// GL is left alone). None when there is no context: then Qt Quick (the panel's and the web
// page's windows, in libraries opened later) draws with its software renderer.
QtGlContext* startQtWindowRendering(bool useGl);

// The render device takes the context (none: the native path is not taken) and each
// window's renderer draws through it.
void useQtWindowRenderers(DesktopPlatform& p, QtGlContext* context);

} // namespace glimfen
