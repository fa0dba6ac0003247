#pragma once
// The renderer's view in a window of another program (the screen saver's window): it has
// no timer of its own, frames come only through drawNow() from whoever drives them. The
// view's size is the window's in points of the desktop's scale (Xft.dpi), so the styles
// look as they do on the desktop; presenting stretches the colour target over the
// window and swaps its buffers.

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
    X11ForeignWindow& m_window;
    GlxWindowContext& m_context;
    long m_frames = 0;
};

} // namespace glimfen
