#pragma once
// The renderer's view on a layer surface. A layer surface is not a Qt window, and its
// frames are paced by the compositor: a frame is drawn only after the compositor's frame
// callback for the previous one (a hidden or powered-off output sends none, so a surface
// nobody sees costs nothing), and no sooner than the preferred rate allows (a timer waits
// out the rest of the interval when the callback comes early). While paused nothing is
// scheduled at all. Presenting stretches the colour target over the surface (linear
// filter) with the device's context current on the surface's EGL window.

#include <chrono>

#include <QTimer>

#include "render/render_view.h"

namespace glimfen {

class LayerSurfaceHost;
class WaylandEglContext;

class LayerSurfaceView final : public render::RenderView {
public:
    LayerSurfaceView(LayerSurfaceHost& host, WaylandEglContext& context);
    ~LayerSurfaceView() override;

    render::SizeF bounds() const override;
    double backingScale() const override;
    void setPaused(bool paused) override;
    void setPreferredFps(int fps) override;
    void present(render::Texture& drawable) override;

    long framesShown() const { return m_frames; }

private:
    // Shows `drawable` (black when null) and asks for the frame callback that lets the
    // next frame be drawn; false when the surface cannot show anything yet (or any more).
    bool show(const render::Texture* drawable);
    void frameCallback();
    void schedule();

    LayerSurfaceHost& m_host;
    WaylandEglContext& m_context;
    QTimer m_timer;
    std::chrono::steady_clock::duration m_interval{};
    std::chrono::steady_clock::time_point m_lastFrame{};
    long m_frames = 0;
};

} // namespace glimfen
