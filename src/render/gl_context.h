#pragma once
// The one OpenGL 3.3 core context that every renderer of the process draws with.
//
// Why one context: framebuffer and vertex-array objects are not shared between GL
// contexts, only textures, buffers and programs are. The device therefore owns exactly
// one context and does all its work there, into framebuffer objects. A window host
// presents by making that same context current on its own window surface and blitting
// the view's colour target to the window's back buffer (see RenderView).
//
// Two ways to get the context:
//  - headless (tests, glimfen-render, the default): EglSurfacelessContext, an EGL
//    context on Mesa's surfaceless platform; no display needed.
//  - a Qt window host: before anything asks for the device, it hands
//    Device::useContext() its own implementation of GlContext: a QOpenGLContext
//    (3.3 core) made current on a QOffscreenSurface for the device's work. Each window
//    view presents a frame by making that same QOpenGLContext current on its QWindow,
//    calling Device::presentTo(drawable, context->defaultFramebufferObject(), w, h) and
//    swapping buffers. No second context and no sharing are needed. The render layer
//    never assumes which context it runs on (GL calls go through glvnd's libOpenGL,
//    which dispatches to whichever context is current, GLX or EGL).

#include <string>

namespace glimfen::render {

class GlContext {
public:
    virtual ~GlContext() = default;
    // Makes the context current on this thread if it is not already; false on failure.
    // Any surface will do: the device only draws into framebuffer objects. When the
    // context is already current (on whatever surface, a window's included) this must
    // leave it as it is: a window view presents with the context current on its window.
    virtual bool makeCurrent() = 0;
    // A short description for logs ("EGL surfaceless: llvmpipe ...").
    virtual const char* name() const = 0;
};

// The name a context gives itself, from the context current on this thread: "<kind>:
// <GL_RENDERER>, <GL_VERSION>" ("EGL on Wayland: llvmpipe (LLVM 15.0.6, 256 bits), 4.5
// (Core Profile) Mesa 22.3.6"). The CPU budget tells a software rasterizer by the words of
// GL_RENDERER in it (Device::software()); a window system's vendor string ("Mesa
// Project") never says which driver draws.
std::string currentContextName(const std::string& kind);

} // namespace glimfen::render
