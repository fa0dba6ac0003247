/*
 * One GL context is made at start and captured by the factory that builds each window's renderer,
 * so it must outlive them all.
 */
#include "desktop/qt/qt_window_renderers.h"

#include "desktop/native_renderer.h"
#include "view/gl_setup.h"
#include "view/qt_window_view.h"

namespace glimfen {

QtGlContext* startQtWindowRendering(bool useGl)
{
    QtGlContext* context = useGl ? startRendering("glimfen-desktop") : nullptr;
    // Qt Quick reads this variable when it picks its backend, so it is set before any Quick window
    // exists.
    if (!context)
        qputenv("QT_QUICK_BACKEND", "software");
    return context;
}

void useQtWindowRenderers(DesktopPlatform& p, QtGlContext* context)
{
    p.useRenderDevice(context != nullptr);
    if (context)
        p.makeRenderer = [context](WindowHost& host) -> std::unique_ptr<BackgroundRenderer> {
            ViewSurface* surface = host.surface();
            if (!surface)
                return nullptr;
            return std::make_unique<NativeRenderer>(std::make_unique<QtWindowView>(*surface, *context));
        };
}

} // namespace glimfen
