#include "tools/headless_run.h"

#include "render/device.h"

namespace glimfen::tools {

namespace {
// The clock starts well above 0: the renderer reads a previous-frame time of 0 as "none".
constexpr double kEpoch = 1000.0;
} // namespace

HeadlessRun::HeadlessRun(const StyleOptions& options, double scale, int fps) : m_options(options), m_now(kEpoch)
{
    auto view = std::make_unique<render::HeadlessView>(options.width, options.height, scale);
    m_view = view.get();
    m_bg = std::make_unique<render::NativeBackground>(std::move(view), [this] { return m_now; });
    m_bg->setMouse(options.pointer(0).x, options.pointer(0).y);
    // Running, so that apply() does not draw a frame of its own: every frame is ours.
    m_bg->setRunning(true);
    m_bg->apply(options.settings(fps));
    if (options.qualityScale < 1 || options.qualityFps > 0)
        m_bg->setQuality(options.qualityScale, options.qualityFps);
}

std::string HeadlessRun::problem() const
{
    if (!render::Device::shared())
        return "no GPU device (EGL surfaceless with Mesa is needed)";
    if (!render::Device::available())
        return render::Device::unavailableReason();
    if (!m_bg->pipeline())
        return "the shader library has no function \"" + m_bg->settings()->style.fragment + "\" for style \"" +
               m_bg->settings()->style.id + "\"";
    return {};
}

void HeadlessRun::drawAt(double seconds, std::size_t frame)
{
    m_now = kEpoch + seconds;
    const Float2 p = m_options.pointer(frame);
    m_bg->setMouse(p.x, p.y);
    m_bg->drawFrame();
}

} // namespace glimfen::tools
