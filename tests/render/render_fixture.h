#pragma once
// Helpers shared by the render tests: settings for a catalogue style, a renderer on a
// headless view, and pixel access.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "render/device.h"
#include "render/headless_view.h"
#include "render/native_background.h"

namespace glimfen::testing {

inline NativeSettings settingsFor(const NativeStyle& style, double amount = 1.0, const std::string& palette = "own",
                                  double brightness = 1.0)
{
    return NativeSettings{style, style.speed, brightness, amount, Palette::find(palette), false, false, 60};
}

inline NativeSettings settingsFor(const std::string& id, double amount = 1.0, const std::string& palette = "own",
                                  double brightness = 1.0)
{
    return settingsFor(*NativeStyle::find(id), amount, palette, brightness);
}

// A model of our own for watching the renderer: it records what it is given and emits
// a fixed set of particles (dots of kind 0) and board particles (lines of kind 5).
struct Probe {
    int builds = 0;
    int textures = 0;          // texture() calls
    int failTextures = 0;      // how many of the next texture() calls give nothing
    std::vector<double> dts;
    std::vector<ShaderUniforms> seen;
};

class ProbeModel : public StyleModel {
public:
    explicit ProbeModel(std::shared_ptr<Probe> probe) : m_probe(std::move(probe)) {}
    void setUp() override { ++m_probe->builds; }
    FrameData frame(double dt, double, const ShaderUniforms& u) override
    {
        m_probe->dts.push_back(dt);
        m_probe->seen.push_back(u);
        FrameData f;
        for (int i = 0; i < 5; ++i)
            addParticle(f.particles, {float(W * (i + 0.5) / 5), float(H / 2), 6, 1}, {1, 1, 1, 0}, 0, {});
        addParticle(f.boardParticles, {0, float(H / 2), float(W), float(H / 2)}, {1, 1, 1, 0}, 5, {1, 8, 0, 0});
        f.boardFade = 0.1f;
        return f;
    }
    std::shared_ptr<GpuTexture> texture(GpuDevice* device, const ShaderUniforms&) override
    {
        ++m_probe->textures;
        if (m_probe->failTextures > 0) {
            --m_probe->failTextures;
            return nullptr;
        }
        return device ? device->makeTexture(Image{1, 1, {255, 255, 255, 255}}) : nullptr;
    }

private:
    std::shared_ptr<Probe> m_probe;
};

// A catalogue style (its passes, tuning and fragment) driven by a ProbeModel.
inline NativeStyle probeStyle(const std::string& id, const std::shared_ptr<Probe>& probe, const std::string& fragment = "f_plain")
{
    NativeStyle s = *NativeStyle::find(id);
    s.fragment = fragment;
    s.makeModel = [probe] { return std::make_unique<ProbeModel>(probe); };
    return s;
}

struct Renderer {
    render::HeadlessView* view = nullptr; // owned by bg
    std::unique_ptr<render::NativeBackground> bg;

    Renderer(double w, double h, double scale = 1.0, render::NativeBackground::Clock clock = {})
    {
        auto v = std::make_unique<render::HeadlessView>(w, h, scale);
        view = v.get();
        bg = std::make_unique<render::NativeBackground>(std::move(v), std::move(clock));
    }
};

// Pixel (x, y) of an RGBA image, row 0 at the top.
struct Rgba {
    int r, g, b, a;
};
inline Rgba pixel(const Image& img, int x, int y)
{
    const std::size_t i = (std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}
inline int luma(const Rgba& p)
{
    return p.r + p.g + p.b;
}

} // namespace glimfen::testing
