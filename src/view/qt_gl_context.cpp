/*
 * Keeps one Qt OpenGL context together with an offscreen surface, so that the context can be
 * current without a window. create() returns it already current on that surface; makeCurrentOn()
 * moves it to a window and release() moves it back.
 */
#include "view/qt_gl_context.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QWindow>

namespace glimfen {

std::unique_ptr<QtGlContext> QtGlContext::create()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapInterval(0);  // frames are paced by the view's timer, not the display

    std::unique_ptr<QtGlContext> c(new QtGlContext);
    c->m_context = std::make_unique<QOpenGLContext>();
    c->m_context->setFormat(format);
    if (!c->m_context->create())
        return nullptr;
    // Qt may create a context other than the one requested, so the real format is checked.
    // Versions compare as pairs: 4.1 passes, 3.2 does not.
    const QSurfaceFormat got = c->m_context->format();
    if (got.version() < qMakePair(3, 3) || got.profile() != QSurfaceFormat::CoreProfile)
        return nullptr;
    c->m_offscreen = std::make_unique<QOffscreenSurface>();
    c->m_offscreen->setFormat(got);
    c->m_offscreen->create();
    if (!c->m_offscreen->isValid() || !c->m_context->makeCurrent(c->m_offscreen.get()))
        return nullptr;
    // glGetString needs a current context, so this has to follow makeCurrent().
    const auto* renderer = reinterpret_cast<const char*>(c->m_context->functions()->glGetString(GL_RENDERER));
    c->m_name = std::string("Qt OpenGL: ") + (renderer ? renderer : "?");
    return c;
}

QtGlContext::~QtGlContext()
{
    if (m_context)
        m_context->doneCurrent();
}

bool QtGlContext::makeCurrent()
{
    // Any surface will do here: a context already current on a window stays there.
    if (QOpenGLContext::currentContext() == m_context.get())
        return true;
    return m_context->makeCurrent(m_offscreen.get());
}

bool QtGlContext::makeCurrentOn(QWindow& window)
{
    if (QOpenGLContext::currentContext() == m_context.get() && m_context->surface() == &window)
        return true;
    return m_context->makeCurrent(&window);
}

void QtGlContext::release(QWindow& window)
{
    // Does nothing unless the context is current on this very window, so letting go of one window
    // does not disturb drawing in another.
    if (QOpenGLContext::currentContext() == m_context.get() && m_context->surface() == &window)
        m_context->makeCurrent(m_offscreen.get());
}

} // namespace glimfen
