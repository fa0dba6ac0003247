#pragma once
// The headless GL context: EGL on Mesa's surfaceless platform (no display, no window
// system). Desktop OpenGL 3.3 core profile.

#include <memory>
#include <string>

#include "render/gl_context.h"

namespace glimfen::render {

class EglSurfacelessContext final : public GlContext {
public:
    // A current context, or nullptr when the platform, the display, the config or the
    // context cannot be had (the reason goes to *why when given).
    static std::unique_ptr<EglSurfacelessContext> create(std::string* why = nullptr);
    ~EglSurfacelessContext() override;

    bool makeCurrent() override;
    const char* name() const override { return m_name.c_str(); }

private:
    EglSurfacelessContext() = default;
    void* m_display = nullptr; // EGLDisplay
    void* m_context = nullptr; // EGLContext
    std::string m_name;
};

} // namespace glimfen::render
