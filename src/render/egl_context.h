#pragma once
// The headless GL context: EGL on Mesa's surfaceless platform (no display, no window
// system). Desktop OpenGL 3.3 core profile.

#include <memory>
#include <string>

#include "render/gl_context.h"

namespace glimfen::render {

class EglSurfacelessContext final : public GlContext {
public:
    // Whether the surfaceless display is ended with the context. EGL displays are shared
    // process-wide, so a display another user in the process may hold is kept (shared);
    // where nothing else can use Mesa's surfaceless display (a guest inside another
    // program's Qt Quick scene), ending it (own) frees the driver's threads and caches.
    enum class Display { shared, own };
    // A current context, or nullptr when the platform, the display, the config or the
    // context cannot be had (the reason goes to *why when given).
    static std::unique_ptr<EglSurfacelessContext> create(std::string* why = nullptr, Display display = Display::shared);
    ~EglSurfacelessContext() override;

    bool makeCurrent() override;
    const char* name() const override { return m_name.c_str(); }

private:
    EglSurfacelessContext() = default;
    void* m_display = nullptr; // EGLDisplay
    void* m_context = nullptr; // EGLContext
    bool m_ownDisplay = false;
    std::string m_name;
};

} // namespace glimfen::render
