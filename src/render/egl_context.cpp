/*
 * Creates and owns an OpenGL 3.3 core context that needs no window or display server. The factory
 * works through EGL in order, from extension checks to display, config and context, and gives up
 * with a reason at the first required step that fails. An object is handed back only once its
 * context is current on the calling thread; after that makeCurrent() binds it again when needed
 * and the destructor releases it.
 */
#include "render/egl_context.h"

#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "render/extension_list.h"
#include "render/gl_api.h"

namespace glimfen::render {

// The strings come from whichever context is current, so create() calls this only after
// eglMakeCurrent; a null string shows as "?".
std::string currentContextName(const std::string& kind)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return kind + ": " + (renderer ? renderer : "?") + ", " + (version ? version : "?");
}

std::unique_ptr<EglSurfacelessContext> EglSurfacelessContext::create(std::string* why, Display use)
{
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<EglSurfacelessContext>();
    };
    // Client extensions are asked for without a display because none exists yet. A null answer
    // counts as "not there" in hasExtension.
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExts, "EGL_MESA_platform_surfaceless"))
        return fail("EGL has no surfaceless platform");
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail("eglGetPlatformDisplayEXT is missing");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail("no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return fail("eglInitialize failed");
    // Needed because the context is made current with EGL_NO_SURFACE for both drawing and reading.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        eglTerminate(display);
        return fail("EGL_KHR_surfaceless_context is missing");
    }
    // The bound API is per-thread state and starts as OpenGL ES, so it has to be set before
    // eglCreateContext for a desktop context to come out.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        return fail("desktop OpenGL is not available through EGL");
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &n) || n < 1)
        config = nullptr; // EGL_KHR_no_config_context lets us go on without one
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        return fail("no OpenGL 3.3 core context");
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        eglTerminate(display);
        return fail("cannot make the context current");
    }
    // The constructor is private, so std::make_unique cannot reach it. Building the object last
    // means its destructor finds a valid display and context.
    std::unique_ptr<EglSurfacelessContext> c(new EglSurfacelessContext);
    c->m_display = display;
    c->m_context = context;
    c->m_ownDisplay = use == Display::own;
    c->m_name = currentContextName("EGL surfaceless");
    return c;
}

EglSurfacelessContext::~EglSurfacelessContext()
{
    // EGL puts off destroying a context that is still current, so it is unbound first.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    // A shared display is left initialised: another user (a Qt host on EGL, say) may
    // still hold it.
    if (m_ownDisplay)
        eglTerminate(m_display);
}

bool EglSurfacelessContext::makeCurrent()
{
    if (eglGetCurrentContext() == m_context)
        return true;
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

} // namespace glimfen::render
