/*
 * Drives the renderer from a timer and hands its finished pictures to the wallpaper item. A tick
 * runs frame(), which calls the delegate; present() then copies the drawable's pixels into an
 * image for the item. Both frame() and drawNow() end by releasing the GL context.
 */
#include "plasma/item_view.h"

#include <algorithm>

#include <QImage>
#include <QQuickWindow>

#include "plasma/module_context.h"
#include "plasma/wallpaper_item.h"
#include "render/device.h"

namespace glimfen::plasma {

ItemView::ItemView(WallpaperItem& item, ModuleGlContext& context) : m_item(&item), m_context(context)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { frame(); });
}

ItemView::~ItemView() = default;

render::SizeF ItemView::bounds() const
{
    // At least 1 by 1, so an item not yet laid out still gives a usable size: 0 by 800 becomes 1
    // by 800.
    if (!m_item)
        return {1, 1};
    return {std::max(m_item->width(), 1.0), std::max(m_item->height(), 1.0)};
}

double ItemView::backingScale() const
{
    const QQuickWindow* w = m_item ? m_item->window() : nullptr;
    return w ? w->effectiveDevicePixelRatio() : 1;
}

void ItemView::setPaused(bool paused)
{
    const bool was = this->paused();
    RenderView::setPaused(paused);
    // A timer already running is left alone, so repeated unpausing does not push the next frame
    // back.
    if (paused)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(frameInterval(preferredFps()));
    if (was != paused && m_item)
        m_item->setRunning(!paused);
}

void ItemView::setPreferredFps(int fps)
{
    RenderView::setPreferredFps(fps);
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
    if (!device || !m_item)
        return;
    // RGB32 keeps its bytes as B, G, R, X on little-endian machines, the order the read-back
    // delivers.
    QImage picture(drawableWidth(), drawableHeight(), QImage::Format_RGB32);
    if (picture.isNull() || !device->readPixelsBGRA(drawable, picture.bits(), int(picture.bytesPerLine())))
        return;
    m_item->showFrame(std::move(picture));
}

} // namespace glimfen::plasma
