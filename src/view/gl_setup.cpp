/*
 * Hands a window host's GL context to the render device and logs the outcome. The Qt variant makes
 * its context first, then goes through the header's template to startRenderingWith, the path for
 * other hosts too.
 */
#include "view/gl_setup.h"

#include <QtGlobal>

#include "render/device.h"
#include "view/qt_gl_context.h"

namespace glimfen {

render::GlContext* startRenderingWith(std::unique_ptr<render::GlContext> context, const char* program)
{
    if (!context)
        return nullptr;
    render::GlContext* started = render::Device::startWith(std::move(context));
    if (!started)
        qWarning("%s: the renderer cannot run (no GPU device with this context)", program);
    else if (render::Device::available())
        qInfo("%s: drawing with %s", program, render::Device::shared()->name());
    else
        qWarning("%s: the renderer cannot run: %s", program, render::Device::unavailableReason().c_str());
    // Can be non-null although the renderer is unavailable, so callers must check that separately.
    return started;
}

QtGlContext* startRendering(const char* program)
{
    std::unique_ptr<QtGlContext> made = QtGlContext::create();
    if (!made) {
        qWarning("%s: no OpenGL 3.3 core context for the windows", program);
        return nullptr;
    }
    return startRendering(std::move(made), program);
}

} // namespace glimfen
