/*
 * Holds the one colour target frames are drawn into and remakes it when the size asked for no
 * longer matches.
 */
#include "render/render_view.h"

#include <algorithm>

#include "render/device.h"

namespace glimfen::render {

RenderView::~RenderView() = default;

void RenderView::setDrawableSize(int w, int h)
{
    m_drawableW = std::max(w, 1);
    m_drawableH = std::max(h, 1);
}

void RenderView::drawNow()
{
    callDelegate();
}

Texture* RenderView::currentDrawable()
{
    if (m_drawable && m_drawable->width() == m_drawableW && m_drawable->height() == m_drawableH)
        return m_drawable.get();
    Device* device = Device::shared();
    if (!device)
        return nullptr;
    auto made = device->makeRenderTexture(m_drawableW, m_drawableH, PixelFormat::bgra8Unorm, false);
    if (!made)
        return nullptr;
    // Replacing the old target only after the new one exists keeps it for drawable() when making
    // fails.
    m_drawable = std::move(made);
    return m_drawable.get();
}

void RenderView::present(Texture&) {}

} // namespace glimfen::render
