/*
 * Shows the renderer's colour target in a Qt window, for new frames from the timer and for
 * repaints the window asks for. Both meet in blit(), which uses the shared GL context or hands
 * over to paintRaster(), as settled once at construction. paintRaster() tries the X server's
 * stretch first and moves to a backing store for good when that cannot be had or fails. Both
 * raster ways keep the last frame, so a repaint without a drawable can show it again. The surface
 * and the context are held by reference and must outlive the view.
 */
#include "view/qt_window_view.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <QBackingStore>
#include <QLoggingCategory>
#include <QPainter>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

#include "render/device.h"
#include "render/gpu_resources.h"
#include "view/qt_gl_context.h"
#include "view/view_surface.h"
#include "view/xrender_stretch.h"

Q_LOGGING_CATEGORY(glimfenFrames, "glimfen.desktop.frames", QtWarningMsg)

namespace glimfen {

namespace {
bool presentThroughRaster()
{
    const char* forced = std::getenv("GLIMFEN_PRESENT");
    if (forced && std::strcmp(forced, "gl") == 0)
        return false;
    if (forced && std::strcmp(forced, "raster") == 0)
        return true;
    // Another value of the variable, or none, leaves the choice to the device; with no device the
    // GL path is chosen.
    const render::Device* device = render::Device::shared();
    return device && device->software();
}
} // namespace

QtWindowView::QtWindowView(ViewSurface& surface, QtGlContext& context)
    : m_surface(surface), m_window(surface.window()), m_context(context), m_raster(presentThroughRaster())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { drawNow(); });
    // Gives the timer its first interval without starting it; setPaused(false) does that.
    setPreferredFps(preferredFps());
    m_surface.onPaint = [this] { repaint(); };
}

QtWindowView::~QtWindowView()
{
    m_timer.stop();
    // The hook captured this view, so it must not outlive it.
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
    // A running timer is left alone, since starting it again would begin its interval anew and put
    // off the next frame.
    if (paused)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void QtWindowView::setPreferredFps(int fps)
{
    RenderView::setPreferredFps(fps);
    m_timer.setInterval(frameInterval(preferredFps()));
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
    if (m_raster) {
        paintRaster(drawable);
        return;
    }
    // handle() is null until the platform window exists.
    if (!m_window.handle() || !m_context.makeCurrentOn(m_window))
        return;
    QOpenGLContext& ctx = m_context.context();
    const qreal dpr = m_window.devicePixelRatio();
    // GL works in device pixels: 800 by 600 at a ratio of 1.25 gives 1000 by 750.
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

void QtWindowView::paintRaster(const render::Texture* drawable)
{
    if (!m_window.handle())
        return;
    const QRect area(QPoint(0, 0), m_window.size());
    if (area.isEmpty())
        return;
    // Without a device the drawable is dropped too, so the row reader below, which uses both
    // pointers, is not called for the then empty frame.
    render::Device* device = render::Device::shared();
    if (!device)
        drawable = nullptr;
    if (!m_store && !m_stretchTried) {
        m_stretchTried = true;
        m_stretch = XRenderStretch::make();
    }
    if (m_stretch) {
        // Read back band by band at the drawable's own size: the X server stretches.
        const qreal dpr = m_window.devicePixelRatio();
        const QSize pixels(std::max(1, qRound(area.width() * dpr)), std::max(1, qRound(area.height() * dpr)));
        const QSize frame = drawable ? QSize(drawable->width(), drawable->height()) : QSize();
        if (m_stretch->show(std::uint32_t(m_window.winId()), pixels, frame,
                            [&](int first, int count, void* rows, int bytesPerLine) {
                                return device->readPixelsBGRA(*drawable, rows, bytesPerLine, first, count);
                            }))
            return;
        // m_stretchTried stays set, so a failed stretch is not made again.
        m_stretch.reset();
    }
    if (drawable) {
        // Read back at the drawable's own size (a few hundred kilobytes at the usual
        // render scales): the stretch is the raster engine's.
        const QSize size(drawable->width(), drawable->height());
        if (m_frame.size() != size)
            m_frame = QImage(size, QImage::Format_RGB32);
        // A failed read leaves a null image, which is painted black below.
        if (m_frame.isNull() || !device->readPixelsBGRA(*drawable, m_frame.bits(), int(m_frame.bytesPerLine())))
            m_frame = QImage();
    }
    if (!m_store)
        m_store = std::make_unique<QBackingStore>(&m_window);
    if (m_store->size() != area.size())
        m_store->resize(area.size());
    m_store->beginPaint(area);
    // This block ends the painter before endPaint(), as the backing store needs.
    if (QPaintDevice* target = m_store->paintDevice()) {
        QPainter p(target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (m_frame.isNull()) {
            p.fillRect(area, Qt::black);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(area, m_frame);
        }
    }
    m_store->endPaint();
    m_store->flush(area);
}

} // namespace glimfen
