#pragma once
// The render device's one GL context when there are windows to show frames in: a Qt
// OpenGL context (GLX or EGL, as the platform plug-in chooses), current on an offscreen
// surface for the device's own work and on a window while a frame is presented there.

#include <memory>
#include <string>

#include "render/gl_context.h"

class QOffscreenSurface;
class QOpenGLContext;
class QWindow;

namespace glimfen {

class QtGlContext final : public render::GlContext {
public:
    // A 3.3 core context, or nullptr when the platform has none.
    static std::unique_ptr<QtGlContext> create();
    ~QtGlContext() override;

    bool makeCurrent() override;
    const char* name() const override { return m_name.c_str(); }

    QOpenGLContext& context() { return *m_context; }
    // Current on the window, to present there; false on failure.
    bool makeCurrentOn(QWindow& window);
    // The window is going away: leave it if the context is current there.
    void release(QWindow& window);

private:
    QtGlContext() = default;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_offscreen;
    std::string m_name;
};

} // namespace glimfen
