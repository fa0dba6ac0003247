#pragma once
// The render device's context inside another program's Qt Quick scene (plasmashell): our
// own EGL context on Mesa's surfaceless platform, never Qt Quick's. The scene graph keeps
// its context and its GL state untouched: frames are drawn into our framebuffer objects,
// read back, and handed to the scene graph as a texture of its own.
//
// It is made and used on the module's render thread only (render_thread.h), never on the
// GUI thread or Qt Quick's. Should a Qt context be current where it is made current, that
// one is released through Qt first, so Qt's own record of the current context stays true.
// After our work, release() leaves no context of ours current on the thread.

#include <memory>
#include <string>

#include "render/gl_context.h"

namespace glimfen::plasma {

class ModuleGlContext final : public render::GlContext {
public:
    // nullptr when there is no EGL surfaceless OpenGL 3.3 core context (the reason in *why).
    static std::unique_ptr<ModuleGlContext> create(std::string* why);
    ~ModuleGlContext() override;

    bool makeCurrent() override;
    const char* name() const override;

    // Our context is no longer current on this thread.
    void release();

private:
    ModuleGlContext() = default;
    std::unique_ptr<render::GlContext> m_context;
    void* m_display = nullptr; // EGLDisplay
    void* m_egl = nullptr;     // EGLContext
};

} // namespace glimfen::plasma
