#pragma once
// A view with no window: the renderer draws into its offscreen colour target, and the
// owner reads the pixels back. It has no timer: frames come from drawNow().

#include "engine/image.h"
#include "render/render_view.h"

namespace glimfen::render {

class HeadlessView final : public RenderView {
public:
    // width x height points, shown at scale pixels per point (the "backing scale").
    HeadlessView(double width, double height, double scale = 1.0) : m_bounds{width, height}, m_scale(scale) {}

    SizeF bounds() const override { return m_bounds; }
    double backingScale() const override { return m_scale; }
    // A host resizing the view; the renderer notices at its next frame.
    void setBounds(double width, double height) { m_bounds = {width, height}; }

    // The pixels of the last frame (RGBA, top row first); empty before the first frame.
    Image read() const;

private:
    SizeF m_bounds;
    double m_scale;
};

} // namespace glimfen::render
