/*
 * Draws a view into an X11 window with OpenGL: a timer calls drawNow(), present() receives a
 * texture, and blit() copies it to the window's framebuffer and swaps. An expose takes a shorter
 * path through onPaint and repaint(), which shows the current drawable again without counting a
 * frame. Both paths share the read framebuffer and the context passed in.
 */
#include "desktop/qt_window_view.h"

#include <algorithm>
#include <chrono>

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QScreen>

#include "desktop/qt_gl_context.h"
#include "desktop/x11_desktop_window.h"
#include "render/gpu_resources.h"

Q_LOGGING_CATEGORY(glimfenFrames, "glimfen.desktop.frames", QtWarningMsg)

namespace glimfen {

QtWindowView::QtWindowView(X11DesktopWindow& window, QtGlContext& context) : m_window(window), m_context(context)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { drawNow(); });
    // Gives the timer its interval before setPaused(false) can start it.
    setPreferredFps(preferredFps());
    m_window.onPaint = [this] { repaint(); };
}

QtWindowView::~QtWindowView()
{
    m_timer.stop();
    // The callback captures this, so a later expose must not reach a destroyed view.
    m_window.onPaint = nullptr;
    if (m_readFramebuffer && m_context.makeCurrent())
        m_context.context().extraFunctions()->glDeleteFramebuffers(1, &m_readFramebuffer);
    m_context.release(m_window);
}

render::SizeF QtWindowView::bounds() const
{
    return {double(m_window.width()), double(m_window.height())};
}

double QtWindowView::backingScale() const
{
    return m_window.devicePixelRatio();
}

void QtWindowView::setPaused(bool paused)
{
    RenderView::setPaused(paused);
    // A running timer is left alone: starting it again would restart its interval and put off the
    // next frame.
    if (paused)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void QtWindowView::setPreferredFps(int fps)
{
    RenderView::setPreferredFps(fps);
    const int rate = std::clamp(fps, 1, 240);
    // Whole milliseconds, rounded down: 60 fps gives 16 ms and 240 gives 4 ms. The clamp also
    // keeps an fps of 0 from dividing by zero.
    m_timer.setInterval(std::chrono::milliseconds(1000 / rate));
}

void QtWindowView::present(render::Texture& drawable)
{
    ++m_frames;
    qCDebug(glimfenFrames, "frame %s %ld", qPrintable(m_window.screen() ? m_window.screen()->name() : QString()),
            m_frames);
    blit(&drawable);
}

void QtWindowView::repaint()
{
    blit(drawable().get());
}

void QtWindowView::blit(const render::Texture* drawable)
{
    // There is no native handle before the window is created or after it is destroyed; the frame
    // is then dropped.
    if (!m_window.handle() || !m_context.makeCurrentOn(m_window))
        return;
    QOpenGLContext& ctx = m_context.context();
    QOpenGLExtraFunctions* gl = ctx.extraFunctions();
    const qreal dpr = m_window.devicePixelRatio();
    const int w = std::max(1, qRound(m_window.width() * dpr));
    const int h = std::max(1, qRound(m_window.height() * dpr));
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ctx.defaultFramebufferObject());
    gl->glViewport(0, 0, w, h);
    if (drawable) {
        if (!m_readFramebuffer)
            gl->glGenFramebuffers(1, &m_readFramebuffer);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
        if (m_attached != drawable->glName()) {
            gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, drawable->glName(), 0);
            m_attached = drawable->glName();
        }
        // The target's row 0 is the picture's top; the window's row 0 is its bottom.
        gl->glBlitFramebuffer(0, 0, drawable->width(), drawable->height(), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    } else {
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    ctx.swapBuffers(&m_window);
}

} // namespace glimfen
