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

void NativeRenderer::setStrips(const EdgeStrips& s)
{
    // Widths and fades in points for every edge; "off" is darkness 0.
    const Float4 widths{float(s.left.width), float(s.right.width), float(s.top.width), float(s.bottom.width)};
    const Float4 fades{float(s.left.fade), float(s.right.fade), float(s.top.fade), float(s.bottom.fade)};
    const Float4 darkness{s.left.on ? float(s.left.darkness) : 0.0f, s.right.on ? float(s.right.darkness) : 0.0f,
                          s.top.on ? float(s.top.darkness) : 0.0f, s.bottom.on ? float(s.bottom.darkness) : 0.0f};
    m_background.setStrips(widths, fades, darkness);
}

} // namespace glimfen
