#pragma once
// A renderer on a headless view driven by a fixed-rate clock: frame i is drawn at
// i / fps seconds, so runs are repeatable and the simulation sees the same dt sequence
// every time (0 first, then 1 / fps, capped at 0.1 by the renderer).

#include <memory>
#include <string>

#include "render/headless_view.h"
#include "render/native_background.h"
#include "tools/style_options.h"

namespace glimfen::tools {

class HeadlessRun {
public:
    // The view is width x height points at `scale` pixels per point.
    HeadlessRun(const StyleOptions& options, double scale, int fps);

    // Why nothing can be drawn (no device, shaders broken, style's shader missing);
    // empty when the run can draw.
    std::string problem() const;

    // Draws the frame at time seconds (after the earlier ones), with the pointer of frame i.
    void drawAt(double seconds, std::size_t frame);

    render::NativeBackground& renderer() { return *m_bg; }
    render::HeadlessView& view() { return *m_view; }

private:
    const StyleOptions& m_options;
    double m_now = 0;
    render::HeadlessView* m_view = nullptr; // owned by m_bg
    std::unique_ptr<render::NativeBackground> m_bg;
};

} // namespace glimfen::tools
