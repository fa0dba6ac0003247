/*
 * Moves ownership of the view into m_background and forwards the strips to it.
 */
#include "desktop/native_renderer.h"

namespace glimfen {

NativeRenderer::NativeRenderer(std::unique_ptr<render::RenderView> view) : m_background(std::move(view)) {}

void NativeRenderer::setStrips(const EdgeStrips& strips)
{
    m_background.setStrips(strips);
}

} // namespace glimfen
