/*
 * Shows the renderer's frames in a window owned by another program, either through GL or as a
 * plain X image. present() settles on one of the two ways at the first frame it can show and keeps
 * to it, except that a failed raster frame moves the view to GL for good. Both ways need the
 * window to be there and the GLX context to be current, which present() checks before anything
 * else. The two images are kept between frames and made anew only when a size changes.
 */
#include "view/foreign_window_view.h"

#include <cstdlib>
#include <cstring>

#include <QLoggingCategory>
#include <QPainter>

#include "render/device.h"
#include "render/gpu_resources.h"
#include "view/x11_foreign_window.h"

// The warning threshold keeps the per-frame debug lines silent until a Qt logging rule turns this
// category on.
Q_LOGGING_CATEGORY(glimfenSaverFrames, "glimfen.saver.frames", QtWarningMsg)

namespace glimfen {

ForeignWindowView::ForeignWindowView(X11ForeignWindow& window, GlxWindowContext& context)
    : m_window(window), m_context(context)
{
}

render::SizeF ForeignWindowView::bounds() const
{
    // Pixels to points: a window 1920 pixels wide at scale 1.5 is 1280 points wide.
    return {m_window.width() / m_window.scale(), m_window.height() / m_window.scale()};
}

double ForeignWindowView::backingScale() const
{
    return m_window.scale();
}

void ForeignWindowView::present(render::Texture& drawable)
{
    render::Device* device = render::Device::shared();
    if (!device || m_window.gone() || !m_context.makeCurrent())
        return;
    if (m_present == Present::undecided) {
        const char* forced = std::getenv("GLIMFEN_PRESENT");
        // Any other value of the variable counts as unset, and the device's kind decides.
        const bool raster = forced && std::strcmp(forced, "gl") == 0      ? false
                            : forced && std::strcmp(forced, "raster") == 0 ? true
                                                                           : device->software();
        m_present = raster ? Present::raster : Present::gl;
    }
    // After a failure the GL branch below runs in the same call, so this frame is still shown.
    if (m_present == Present::raster && !presentRaster(drawable))
        m_present = Present::gl; // the window's visual takes no plain X image: GL from now on
    if (m_present == Present::gl) {
        // The window's default framebuffer is 0 with a GLX context.
        device->presentTo(drawable, 0, m_window.width(), m_window.height());
        m_context.swapBuffers();
    }
    ++m_frames;
    qCDebug(glimfenSaverFrames, "frame %ld %dx%d", m_frames, m_window.width(), m_window.height());
}

// Needs a current context, which present() has seen to. False means the frame was not shown and
// makes present() give up on this way.
bool ForeignWindowView::presentRaster(render::Texture& drawable)
{
    render::Device* device = render::Device::shared();
    const QSize size(drawable.width(), drawable.height());
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGB32);
    if (m_frame.isNull() || !device->readPixelsBGRA(drawable, m_frame.bits(), int(m_frame.bytesPerLine())))
        return false;
    const QSize window(m_window.width(), m_window.height());
    // A window with no area has nothing to show. Reporting success keeps a passing zero size from
    // switching the view to GL for good.
    if (window.isEmpty())
        return true;
    const QImage* shown = &m_frame;
    if (window != size) {
        if (m_stretch.size() != window)
            m_stretch = QImage(window, QImage::Format_RGB32);
        if (m_stretch.isNull())
            return false;
        // The painter lives only inside this block, so it has finished with m_stretch before the
        // pixels are handed over. Source mode overwrites what the last frame left there.
        QPainter p(&m_stretch);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), window), m_frame);
        shown = &m_stretch;
    }
    return m_window.putImage(shown->constBits(), shown->width(), shown->height(), int(shown->bytesPerLine()));
}

// Goes through GL even when frames are shown as X images, and does not add to the frame count.
void ForeignWindowView::clear()
{
    render::Device* device = render::Device::shared();
    if (!device || m_window.gone() || !m_context.makeCurrent())
        return;
    device->clearFramebuffer(0, m_window.width(), m_window.height());
    m_context.swapBuffers();
}

} // namespace glimfen
