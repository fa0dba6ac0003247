#pragma once
// The render device's one GL context on a Wayland session: EGL on the desktop host's own
// wl_display, desktop OpenGL 3.3 core. The device works with it current without a
// surface; a layer surface's view presents by making it current on the surface's EGL
// window surface and swapping there. Swaps do not wait for the display (interval 0): the
// views pace themselves by the compositor's frame callbacks.

#include <memory>
#include <string>

#include "render/gl_context.h"

struct wl_display;
struct wl_egl_window;

namespace glimfen {

class WaylandEglContext final : public render::GlContext {
public:
    // A current context, or nullptr with the reason in *why.
    static std::unique_ptr<WaylandEglContext> create(wl_display* display, std::string* why = nullptr);
    ~WaylandEglContext() override;

    bool makeCurrent() override;
    const char* name() const override { return m_name.c_str(); }

    // An EGL window surface (EGLSurface) for a wl_egl_window; null on failure.
    void* createSurface(wl_egl_window* window);
    // Leaves the surface first if the context is current on it.
    void destroySurface(void* surface);
    // Current on the surface, to present there; false on failure.
    bool makeCurrentOn(void* surface);
    bool swapBuffers(void* surface);

private:
    WaylandEglContext() = default;
    void* m_display = nullptr;  // EGLDisplay
    void* m_config = nullptr;   // EGLConfig
    void* m_context = nullptr;  // EGLContext
    std::string m_name;
};

} // namespace glimfen
