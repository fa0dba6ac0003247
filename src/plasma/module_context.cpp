/*
 * Wraps a surfaceless EGL context and remembers its raw handles, so that it can tell whether the
 * context current on the calling thread is its own. create() has to record them while the new
 * context is still current; makeCurrent() and release() compare against them.
 */
#include "plasma/module_context.h"

#include <EGL/egl.h>

#include <QOpenGLContext>

#include "render/egl_context.h"

namespace glimfen::plasma {

namespace {
void releaseQtContext()
{
    if (QOpenGLContext* qt = QOpenGLContext::currentContext())
        qt->doneCurrent();
}
} // namespace

std::unique_ptr<ModuleGlContext> ModuleGlContext::create(std::string* why)
{
    releaseQtContext();
    std::unique_ptr<render::EglSurfacelessContext> inner = render::EglSurfacelessContext::create(why, render::EglSurfacelessContext::Display::own);
    if (!inner)
        return nullptr;
    std::unique_ptr<ModuleGlContext> c(new ModuleGlContext);
    // Current now: that is how the context is known again below.
    c->m_display = eglGetCurrentDisplay();
    c->m_egl = eglGetCurrentContext();
    c->m_context = std::move(inner);
    return c;
}

ModuleGlContext::~ModuleGlContext() = default;

bool ModuleGlContext::makeCurrent()
{
    // With ours already current there is no Qt context to let go.
    if (eglGetCurrentContext() != m_egl)
        releaseQtContext();
    return m_context->makeCurrent();
}

const char* ModuleGlContext::name() const
{
    return m_context->name();
}

void ModuleGlContext::release()
{
    // A context that is not ours stays current.
    if (m_egl && eglGetCurrentContext() == m_egl)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace glimfen::plasma
