#pragma once
// The native renderer in a desktop window: render::NativeBackground drawing through the
// view a host made on its window.

#include <memory>

#include "desktop/background.h"
#include "render/native_background.h"

namespace glimfen {

class NativeRenderer final : public BackgroundRenderer {
public:
    explicit NativeRenderer(std::unique_ptr<render::RenderView> view);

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
