#pragma once
// The native renderer in a desktop window, as the controller drives it.

#include <memory>

#include "desktop/desktop_window.h"
#include "render/native_background.h"

namespace glimfen {

class QtGlContext;

class NativeRenderer final : public BackgroundRenderer {
public:
    explicit NativeRenderer(std::unique_ptr<render::RenderView> view);
    // A renderer whose view shows its frames in the host's window; none when the host has
    // no window to show frames in.
    static std::unique_ptr<BackgroundRenderer> inWindow(WindowHost& host, QtGlContext& context);

    void apply(const NativeSettings& settings) override { m_background.apply(settings); }
    void setStrips(const EdgeStrips& strips) override;
    bool running() const override { return m_background.running(); }
    void setRunning(bool running) override { m_background.setRunning(running); }
    void setMouse(double x, double y) override { m_background.setMouse(x, y); }
    void setQuality(double scale, int fpsCap) override { m_background.setQuality(scale, fpsCap); }

    render::NativeBackground& background() { return m_background; }

private:
    render::NativeBackground m_background;
};

} // namespace glimfen
