#pragma once
// The renderer's view in a Qt window (the X11 desktop windows): frames come from a precise
// timer at the preferred rate (RenderView::frameInterval) while unpaused; while paused
// there is no timer at all (no wake-ups). The renderer draws into the view's colour
// target at its render scale; presenting stretches that target over the window with a
// linear filter. The backing scale is the window's screen's.
//
// How the stretch is done depends on the GL renderer. On a GPU the target is blitted
// into the window's GL framebuffer and swapped. On a software rasterizer (llvmpipe) any
// full-window GL pass costs the processor 10 to 13 ms at 1920x1080, stretched or copied,
// more than most styles' own drawing: there the finished frame is read back at its own
// size and stretched (bilinear) over the window outside GL: on X11 by the X server
// (xrender_stretch.h), so the process holds no window-sized image; elsewhere by Qt's
// raster engine into the window's backing store (about 3 ms). GLIMFEN_PRESENT=gl or
// =raster picks one.

#include <chrono>

#include <QImage>
#include <QTimer>
#include <memory>

#include "render/render_view.h"

class QBackingStore;
class QWindow;

namespace glimfen {

class QtGlContext;
class ViewSurface;
class XRenderStretch;

class QtWindowView final : public render::RenderView {
public:
    QtWindowView(ViewSurface& surface, QtGlContext& context);
    ~QtWindowView() override;

    render::SizeF bounds() const override;
    double backingScale() const override;
    void setPaused(bool paused) override;
    void setPreferredFps(int fps) override;
    void present(render::Texture& drawable) override;

    // Frames shown so far.
    long framesShown() const { return m_frames; }

    // Whether frames reach the window through Qt's raster backing store.
    bool rasterPresent() const { return m_raster; }

private:
    void repaint();
    void blit(const render::Texture* drawable);
    void paintRaster(const render::Texture* drawable);

    ViewSurface& m_surface;
    QWindow& m_window;
    QtGlContext& m_context;
    QTimer m_timer;
    long m_frames = 0;
    bool m_raster = false;
    std::unique_ptr<XRenderStretch> m_stretch; // the X server stretches (X11)
    bool m_stretchTried = false;
    std::unique_ptr<QBackingStore> m_store;    // else Qt's raster engine does, into the backing store
    QImage m_frame; // the last frame read back (raster present), at the drawable's size
};

} // namespace glimfen
