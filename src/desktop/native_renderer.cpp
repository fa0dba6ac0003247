#include "desktop/native_renderer.h"

#include "view/qt_window_view.h"
#include "view/view_surface.h"

namespace glimfen {

NativeRenderer::NativeRenderer(std::unique_ptr<render::RenderView> view) : m_background(std::move(view)) {}

std::unique_ptr<BackgroundRenderer> NativeRenderer::inWindow(WindowHost& host, QtGlContext& context)
{
    ViewSurface* surface = host.surface();
    if (!surface)
        return nullptr;
    return std::make_unique<NativeRenderer>(std::make_unique<QtWindowView>(*surface, context));
}

void NativeRenderer::setStrips(const EdgeStrips& strips)
{
    m_background.setStrips(strips);
}

} // namespace glimfen
