/*
 * Turns each call into a task that captures the shared Side and copies of the arguments, so no
 * task reaches back into an ItemRenderer that may be gone when it runs. The order of posting holds
 * this together: the constructor's task fills Side, later ones use its renderer without a check,
 * and the destructor's task empties it last. Changes of size or scale go the same way through
 * placed(), while pictures come back through the FrameHandover.
 */
#include "plasma/item_renderer.h"

#include <QQuickWindow>

#include "desktop/native_renderer.h"
#include "plasma/item_view.h"
#include "plasma/render_thread.h"
#include "plasma/wallpaper_item.h"

namespace glimfen::plasma {

// Made, used and emptied on the render thread only.
struct ItemRenderer::Side {
    std::unique_ptr<NativeRenderer> renderer;
    // Borrowed from `renderer`, which owns the view: valid only as long as that is set.
    ItemView* view = nullptr;
};

namespace {
render::SizeF sizeOf(const WallpaperItem& item)
{
    return {item.width(), item.height()};
}
double scaleOf(const WallpaperItem& item)
{
    const QQuickWindow* w = item.window();
    return w ? w->effectiveDevicePixelRatio() : 1;
}
} // namespace

ItemRenderer::ItemRenderer(RenderThread& thread, WallpaperItem& item, ModuleGlContext& context)
    : m_thread(thread), m_item(&item), m_side(std::make_shared<Side>()), m_frames(std::make_shared<FrameHandover>(item))
{
    // Size and scale are read now, on the GUI thread, since the task must not touch the item.
    // `context` goes in by reference, so it must outlive the view.
    m_thread.post([side = m_side, frames = m_frames, &context, bounds = sizeOf(item), scale = scaleOf(item)] {
        auto view = std::make_unique<ItemView>(frames, context, bounds, scale);
        side->view = view.get();
        side->renderer = std::make_unique<NativeRenderer>(std::move(view));
    });
    // These lambdas hold a bare `this` and the item may outlive us, hence the three disconnects in
    // the destructor.
    m_width = QObject::connect(&item, &QQuickItem::widthChanged, [this] { placed(); });
    m_height = QObject::connect(&item, &QQuickItem::heightChanged, [this] { placed(); });
    m_placement = QObject::connect(&item, &WallpaperItem::placementChanged, [this] { placed(); });
}

ItemRenderer::~ItemRenderer()
{
    QObject::disconnect(m_width);
    QObject::disconnect(m_height);
    QObject::disconnect(m_placement);
    // Needs no lock: take() looks at the item on this same thread.
    m_frames->detach();
    // The renderer and everything it made with the device go on the render thread.
    m_thread.post([side = std::move(m_side)] {
        side->view = nullptr;
        side->renderer.reset();
    });
}

void ItemRenderer::placed()
{
    if (!m_item)
        return;
    m_thread.post([side = m_side, bounds = sizeOf(*m_item), scale = scaleOf(*m_item)] {
        if (side->view)
            side->view->setPlacement(bounds, scale);
    });
}

void ItemRenderer::apply(const NativeSettings& settings)
{
    m_thread.post([side = m_side, settings] { side->renderer->apply(settings); });
}

void ItemRenderer::setStrips(const EdgeStrips& strips)
{
    m_thread.post([side = m_side, strips] { side->renderer->setStrips(strips); });
}

void ItemRenderer::setRunning(bool running)
{
    m_running = running;
    m_thread.post([side = m_side, running] { side->renderer->setRunning(running); });
}

void ItemRenderer::setMouse(double x, double y)
{
    m_thread.post([side = m_side, x, y] { side->renderer->setMouse(x, y); });
}

void ItemRenderer::setQuality(double scale, int fpsCap)
{
    m_thread.post([side = m_side, scale, fpsCap] { side->renderer->setQuality(scale, fpsCap); });
}

} // namespace glimfen::plasma
