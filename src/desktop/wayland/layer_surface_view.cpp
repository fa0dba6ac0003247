#include "desktop/wayland/layer_surface_view.h"

#include <algorithm>

#include <QLoggingCategory>

#include "desktop/wayland/layer_surface_host.h"
#include "desktop/wayland/wayland_egl_context.h"
#include "render/device.h"

// The desktop host's frame log (defined with the Qt window view): "frame OUTPUT N".
Q_DECLARE_LOGGING_CATEGORY(glimfenFrames)

namespace glimfen {

namespace {
// A callback this close to the end of the interval draws at once rather than waiting.
constexpr auto slack = std::chrono::milliseconds(2);
}

LayerSurfaceView::LayerSurfaceView(LayerSurfaceHost& host, WaylandEglContext& context)
    : m_host(host), m_context(context)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { drawNow(); });
    setPreferredFps(preferredFps());
    // A new size, or the first configure: show what there is (black before the first
    // frame); this also maps the surface.
    m_host.onConfigured = [this] { show(drawable().get()); };
}

LayerSurfaceView::~LayerSurfaceView()
{
    m_timer.stop();
    m_host.onConfigured = nullptr;
    m_host.requestFrame(nullptr);
}

render::SizeF LayerSurfaceView::bounds() const
{
    const QSize s = m_host.size();
    return {double(s.width()), double(s.height())};
}

double LayerSurfaceView::backingScale() const
{
    return m_host.scale();
}

void LayerSurfaceView::setPaused(bool paused)
{
    RenderView::setPaused(paused);
    if (paused)
        m_timer.stop();
    else
        schedule();
}

void LayerSurfaceView::setPreferredFps(int fps)
{
    RenderView::setPreferredFps(fps);
    m_interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / preferredFps()));
}

void LayerSurfaceView::present(render::Texture& drawable)
{
    m_lastFrame = std::chrono::steady_clock::now();
    if (!show(&drawable))
        return;
    ++m_frames;
    qCDebug(glimfenFrames, "frame %s %ld", qPrintable(m_host.outputLabel()), m_frames);
}

bool LayerSurfaceView::show(const render::Texture* drawable)
{
    render::Device* device = render::Device::shared();
    if (!device || !m_host.makeCurrent())
        return false;
    const int w = std::max(1, m_host.size().width() * m_host.scale());
    const int h = std::max(1, m_host.size().height() * m_host.scale());
    if (drawable && drawable->glFramebuffer())
        // Stretched over the whole surface, linear filter, flipped to the window's rows.
        device->presentTo(*drawable, 0, w, h);
    else
        device->clearFramebuffer(0, w, h);
    // Every buffer asks for the callback that says the compositor is ready for the next.
    m_host.requestFrame([this] { frameCallback(); });
    m_host.swap();
    return true;
}

void LayerSurfaceView::frameCallback()
{
    if (!paused())
        schedule();
}

void LayerSurfaceView::schedule()
{
    // Waiting for the compositor: the callback schedules the next frame.
    if (m_host.framePending() || m_timer.isActive())
        return;
    const auto due = m_lastFrame + m_interval - std::chrono::steady_clock::now();
    const auto wait = due > slack ? std::chrono::duration_cast<std::chrono::milliseconds>(due)
                                  : std::chrono::milliseconds(0);
    m_timer.start(wait);
}

} // namespace glimfen
