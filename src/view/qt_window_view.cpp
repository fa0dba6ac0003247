#include "view/qt_window_view.h"

#include <algorithm>
#include <chrono>

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

#include "render/device.h"
#include "render/gpu_resources.h"
#include "view/qt_gl_context.h"
#include "view/view_surface.h"

Q_LOGGING_CATEGORY(glimfenFrames, "glimfen.desktop.frames", QtWarningMsg)

namespace glimfen {

QtWindowView::QtWindowView(ViewSurface& surface, QtGlContext& context)
    : m_surface(surface), m_window(surface.window()), m_context(context)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { drawNow(); });
    setPreferredFps(preferredFps());
    m_surface.onPaint = [this] { repaint(); };
}

QtWindowView::~QtWindowView()
{
    m_timer.stop();
    m_surface.onPaint = nullptr;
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
    if (paused)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void QtWindowView::setPreferredFps(int fps)
{
    RenderView::setPreferredFps(fps);
    m_timer.setInterval(frameInterval(fps));
}

std::chrono::milliseconds QtWindowView::frameInterval(int fps)
{
    // Rounded to the nearest millisecond (24 fps: 42 ms, 23.8 frames a second; truncated,
    // 41 ms would give 24.4).
    const int rate = std::clamp(fps, 1, 240);
    return std::chrono::milliseconds((2000 + rate) / (2 * rate));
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
    if (!m_window.handle() || !m_context.makeCurrentOn(m_window))
        return;
    QOpenGLContext& ctx = m_context.context();
    const qreal dpr = m_window.devicePixelRatio();
    const int w = std::max(1, qRound(m_window.width() * dpr));
    const int h = std::max(1, qRound(m_window.height() * dpr));
    render::Device* device = render::Device::shared();
    if (!device)
        return;
    if (drawable && drawable->glFramebuffer())
        // Stretched over the whole window, linear filter, flipped to the window's rows.
        device->presentTo(*drawable, ctx.defaultFramebufferObject(), w, h);
    else
        device->clearFramebuffer(ctx.defaultFramebufferObject(), w, h);
    ctx.swapBuffers(&m_window);
}

} // namespace glimfen
