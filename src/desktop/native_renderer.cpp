#include "desktop/native_renderer.h"

#include "desktop/qt_window_view.h"
#include "desktop/x11_desktop_window.h"

namespace glimfen {

NativeRenderer::NativeRenderer(std::unique_ptr<render::RenderView> view) : m_background(std::move(view)) {}

std::unique_ptr<BackgroundRenderer> NativeRenderer::inWindow(WindowHost& host, QtGlContext& context)
{
    auto& window = static_cast<X11DesktopWindow&>(host);
    return std::make_unique<NativeRenderer>(std::make_unique<QtWindowView>(window, context));
}

void NativeRenderer::setStrips(const EdgeStrips& strips)
{
    m_background.setStrips(strips);
}

} // namespace glimfen
