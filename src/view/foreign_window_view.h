#pragma once
// The renderer's view in a window of another program (the screen saver's window): it has
// no timer of its own, frames come only through drawNow() from whoever drives them. The
// view's size is the window's in points of the desktop's scale (Xft.dpi), so the styles
// look as they do on the desktop; presenting stretches the colour target over the
// window and swaps its buffers. On a software rasterizer, where a full-window GL pass
// costs the processor more than most styles' own drawing, the frame is read back at its
// own size, stretched (bilinear) by Qt's raster engine and put into the window with plain
// X instead, as the desktop windows do. GLIMFEN_PRESENT=gl or =raster picks one.

#include <QImage>

#include "render/render_view.h"

namespace glimfen {

class GlxWindowContext;
class X11ForeignWindow;

class ForeignWindowView final : public render::RenderView {
public:
    ForeignWindowView(X11ForeignWindow& window, GlxWindowContext& context);

    render::SizeF bounds() const override;
    double backingScale() const override;
    void present(render::Texture& drawable) override;
    // Fills the window with black (before the first frame, or when nothing can be drawn).
    void clear();

    // Frames shown so far.
    long framesShown() const { return m_frames; }

private:
    bool presentRaster(render::Texture& drawable);

    X11ForeignWindow& m_window;
    GlxWindowContext& m_context;
    long m_frames = 0;
    enum class Present { undecided, gl, raster };
    Present m_present = Present::undecided;
    QImage m_frame;   // read back, at the drawable's size
    QImage m_stretch; // at the window's size
};

} // namespace glimfen
