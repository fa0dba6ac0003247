#include "view/foreign_window_view.h"

#include <QLoggingCategory>

#include "render/device.h"
#include "render/gpu_resources.h"
#include "view/x11_foreign_window.h"

Q_LOGGING_CATEGORY(glimfenSaverFrames, "glimfen.saver.frames", QtWarningMsg)

namespace glimfen {

ForeignWindowView::ForeignWindowView(X11ForeignWindow& window, GlxWindowContext& context)
    : m_window(window), m_context(context)
{
}

render::SizeF ForeignWindowView::bounds() const
{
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
    ++m_frames;
    qCDebug(glimfenSaverFrames, "frame %ld %dx%d", m_frames, m_window.width(), m_window.height());
    // The window's default framebuffer is 0 with a GLX context.
    device->presentTo(drawable, 0, m_window.width(), m_window.height());
    m_context.swapBuffers();
}

void ForeignWindowView::clear()
{
    render::Device* device = render::Device::shared();
    if (!device || m_window.gone() || !m_context.makeCurrent())
        return;
    device->clearFramebuffer(0, m_window.width(), m_window.height());
    m_context.swapBuffers();
}

} // namespace glimfen
