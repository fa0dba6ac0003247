#include "view/gl_setup.h"

#include <memory>

#include <QtGlobal>

#include "render/device.h"
#include "view/qt_gl_context.h"

namespace glimfen {

QtGlContext* startRendering(const char* program)
{
    std::unique_ptr<QtGlContext> made = QtGlContext::create();
    QtGlContext* context = made.get();
    if (!made) {
        qWarning("%s: no OpenGL 3.3 core context for the windows", program);
        return nullptr;
    }
    if (!render::Device::useContext(std::move(made)))
        return nullptr;
    if (render::Device::available())
        qInfo("%s: drawing with %s", program, render::Device::shared()->name());
    else
        qWarning("%s: the renderer cannot run (no device or shader library)", program);
    return context;
}

} // namespace glimfen
