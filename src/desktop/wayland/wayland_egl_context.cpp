/*
 * Creates one OpenGL 3.3 core context on a given Wayland display and switches it between two
 * states: current without a surface, and current on one window surface for presenting. Objects
 * come only from create(), which fills the handles that the other methods use. EGL keeps the
 * current context per thread, so the checks here see only the calling thread.
 */
#include "desktop/wayland/wayland_egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-egl.h>

namespace glimfen {

std::unique_ptr<WaylandEglContext> WaylandEglContext::create(wl_display* wl, std::string* why)
{
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<WaylandEglContext>();
    };
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, wl, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail("no EGL display on the Wayland connection");
    if (!eglInitialize(display, nullptr, nullptr))
        return fail("eglInitialize failed on the Wayland connection");
    // The bound API is per-thread state that eglCreateContext reads. EGL starts with OpenGL ES,
    // which would not give the desktop core profile asked for below.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("desktop OpenGL is not available through EGL");
    // Opaque 8-bit RGB windows (the background covers its whole output).
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // eglChooseConfig can succeed with no match, so the count is tested too.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &n) || n < 1)
        return fail("no EGL config for OpenGL windows");
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return fail("no OpenGL 3.3 core context");
    // The device's own work needs no surface (EGL_KHR_surfaceless_context).
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // No object owns the context yet, so this path destroys it by hand.
        eglDestroyContext(display, context);
        return fail("cannot make the context current without a surface");
    }
    std::unique_ptr<WaylandEglContext> c(new WaylandEglContext);
    c->m_display = display;
    c->m_config = config;
    c->m_context = context;
    c->m_name = render::currentContextName("EGL on Wayland");
    return c;
}

WaylandEglContext::~WaylandEglContext()
{
    // EGL puts off destroying a current context, so it is released first; another context current
    // on this thread is left alone.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
}

bool WaylandEglContext::makeCurrent()
{
    // Being current on a window surface also counts: this call does not detach the context from
    // it.
    if (eglGetCurrentContext() == m_context)
        return true;
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void* WaylandEglContext::createSurface(wl_egl_window* window)
{
    EGLSurface s = eglCreatePlatformWindowSurface(m_display, m_config, window, nullptr);
    if (s == EGL_NO_SURFACE)
        return nullptr;
    // The swap interval applies to the surface that is current, so the new surface must be bound
    // before it is set.
    if (makeCurrentOn(s))
        eglSwapInterval(m_display, 0);
    return s;
}

void WaylandEglContext::destroySurface(void* surface)
{
    if (!surface)
        return;
    // EGL puts off destroying a current surface as well. The context stays current without one,
    // ready for further GL work.
    if (eglGetCurrentContext() == m_context && eglGetCurrentSurface(EGL_DRAW) == surface)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    eglDestroySurface(m_display, surface);
}

bool WaylandEglContext::makeCurrentOn(void* surface)
{
    // The surface is compared too, because the context may be current on another window's surface
    // or on none.
    if (eglGetCurrentContext() == m_context && eglGetCurrentSurface(EGL_DRAW) == surface)
        return true;
    return eglMakeCurrent(m_display, surface, surface, m_context) == EGL_TRUE;
}

bool WaylandEglContext::swapBuffers(void* surface)
{
    return eglSwapBuffers(m_display, surface) == EGL_TRUE;
}

} // namespace glimfen
