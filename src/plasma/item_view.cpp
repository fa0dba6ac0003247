/*
 * Draws on a timer and carries the finished pictures across threads. A tick runs frame(), which
 * calls the delegate; a finished drawing reaches present(), is read into a QImage and goes to
 * put(), whose posted take() shows it on the item. m_lock guards the waiting picture together with
 * m_told, which says whether a take() is already on its way.
 */
#include "plasma/item_view.h"

#include <algorithm>
#include <utility>

#include "plasma/module_context.h"
#include "plasma/render_thread.h"
#include "plasma/wallpaper_item.h"
#include "render/device.h"

namespace glimfen::plasma {

FrameHandover::FrameHandover(WallpaperItem& item) : m_item(&item) {}

void FrameHandover::put(QImage frame)
{
    bool tell;
    {
        std::lock_guard lock(m_lock);
        std::swap(m_frame, frame);
        // Only the call that turns m_told from false to true posts: three frames put in before the
        // GUI thread gets round to it make one take(), which shows the third.
        tell = !std::exchange(m_told, true);
    }
    // `frame` now holds the one replaced, let go outside the lock.
    if (tell)
        RenderThread::toGui([self = shared_from_this()] { self->take(); });
}

void FrameHandover::running(bool running)
{
    // The captured pointer keeps the handover alive until the task has run, even if view and
    // renderer have let go of it.
    RenderThread::toGui([self = shared_from_this(), running] {
        if (self->m_item)
            self->m_item->setRunning(running);
    });
}

void FrameHandover::take()
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // m_told is still true here, so put() posts nothing more and this retry is the one that
        // must fetch the picture.
        RenderThread::toGui([self = shared_from_this()] { self->take(); });
        return;
    }
    QImage frame = std::move(m_frame);
    m_frame = QImage();
    // Reset under the lock that took the picture: a put() just after it posts anew, so no frame is
    // left waiting unannounced.
    m_told = false;
    lock.unlock();
    if (m_item && !frame.isNull())
        m_item->showFrame(std::move(frame));
}

ItemView::ItemView(std::shared_ptr<FrameHandover> frames, ModuleGlContext& context, render::SizeF bounds, double scale)
    : m_frames(std::move(frames)), m_context(context), m_bounds(bounds), m_scale(scale)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { frame(); });
}

ItemView::~ItemView() = default;

void ItemView::setPlacement(render::SizeF bounds, double scale)
{
    // An item of 0 by 300 at scale 0 is kept as 1 by 300 at scale 1.
    m_bounds = {std::max(bounds.width, 1.0), std::max(bounds.height, 1.0)};
    m_scale = scale > 0 ? scale : 1;
}

void ItemView::setPaused(bool paused)
{
    // Read before the base class changes it, so that the item hears of real changes only.
    const bool was = this->paused();
    RenderView::setPaused(paused);
    if (paused)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(frameInterval(preferredFps()));
    if (was != paused)
        m_frames->running(!paused);
}

void ItemView::setPreferredFps(int fps)
{
    RenderView::setPreferredFps(fps);
    // While paused the rate is just stored; setPaused() reads it when it starts the timer.
    if (m_timer.isActive())
        m_timer.setInterval(frameInterval(preferredFps()));
}

void ItemView::drawNow()
{
    RenderView::drawNow();
    m_context.release();
}

void ItemView::frame()
{
    callDelegate();
    m_context.release();
}

void ItemView::present(render::Texture& drawable)
{
    render::Device* device = render::Device::shared();
    if (!device)
        return;
    QImage picture(drawableWidth(), drawableHeight(), QImage::Format_RGB32);
    // A failed read drops this frame, and the item keeps the picture it was last given.
    if (picture.isNull() || !device->readPixelsBGRA(drawable, picture.bits(), int(picture.bytesPerLine())))
        return;
    m_frames->put(std::move(picture));
}

} // namespace glimfen::plasma
