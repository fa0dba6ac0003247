// Frames drawn on the real device and read back.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace glimfen;
using namespace glimfen::testing;

TEST(Frame, DrawsBackgroundAndParticles)
{
    auto probe = std::make_shared<Probe>();
    Renderer r(200, 100);
    r.bg->apply(settingsFor(probeStyle("snow", probe))); // paused: one frame now
    const Image img = r.view->read();
    ASSERT_EQ(img.width, 200);
    ASSERT_EQ(img.height, 100);
    const Rgba bg = pixel(img, 100, 10);
    EXPECT_GT(luma(bg), 0);
    EXPECT_LT(luma(bg), 150); // snow's dark blue background
    EXPECT_EQ(bg.a, 255);
    // The probe's white dots (radius 6) sit on the middle row at x = 20, 60, ...
    const Rgba dot = pixel(img, 20, 50);
    EXPECT_GT(dot.r, 240);
    EXPECT_GT(dot.g, 240);
    EXPECT_GT(dot.b, 240);
    EXPECT_LT(luma(pixel(img, 40, 50)), 150);
}

TEST(Frame, StripsDarkenTheirEdgesInPoints)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto probe = std::make_shared<Probe>();
        Renderer r(200, 100, scale);
        r.bg->apply(settingsFor(probeStyle("snow", probe)));
        const Image before = r.view->read();
        ASSERT_EQ(before.width, int(200 * scale));
        // Right strip: dark over 40 points, clearing over the next 20; bottom at half.
        r.bg->setStrips({0, 40, 0, 30}, {0, 20, 0, 0}, {0, 1, 0, 0.5f}); // paused: redraws
        const Image after = r.view->read();
        auto px = [&](const Image& img, double xPt, double yPt) {
            return pixel(img, int(xPt * scale), int(yPt * scale));
        };
        EXPECT_EQ(luma(px(after, 199, 10)), 0);                         // inside the width
        EXPECT_EQ(luma(px(after, 165, 10)), 0);
        EXPECT_GT(luma(px(after, 150, 10)), 0);                         // in the fade
        EXPECT_LT(luma(px(after, 150, 10)), luma(px(before, 150, 10)));
        EXPECT_EQ(luma(px(after, 120, 10)), luma(px(before, 120, 10))); // beyond it
        EXPECT_EQ(luma(px(after, 5, 10)), luma(px(before, 5, 10)));     // left edge untouched
        // Particles are darkened too: the dot at x = 180 is gone.
        EXPECT_GT(luma(px(before, 180, 50)), 600);
        EXPECT_EQ(luma(px(after, 180, 50)), 0);
        // Bottom strip at darkness 0.5 halves the light.
        const int b0 = luma(px(before, 100, 95)), b1 = luma(px(after, 100, 95));
        EXPECT_NEAR(b1, b0 / 2, 3);
    }
}

TEST(Frame, EdgeStripsRecordDarkensTheRightEdge)
{
    auto probe = std::make_shared<Probe>();
    Renderer r(400, 100);
    r.bg->apply(settingsFor(probeStyle("snow", probe)));
    const Image before = r.view->read();
    EdgeStrips strips;
    strips.right = {true, 60, 40, 1.0};
    strips.left = {false, 300, 80, 1.0}; // off: no effect whatever its width
    r.bg->setStrips(strips);
    EXPECT_EQ(r.bg->uniforms().stripW, (Float4{300, 60, 180, 180}));
    EXPECT_EQ(r.bg->uniforms().stripO, (Float4{0, 1, 0, 0}));
    const Image after = r.view->read();
    for (int x : {399, 345})
        EXPECT_EQ(luma(pixel(after, x, 10)), 0) << x;
    EXPECT_LT(luma(pixel(after, 320, 10)), luma(pixel(before, 320, 10)));
    for (int x : {2, 150, 290})
        EXPECT_EQ(luma(pixel(after, x, 10)), luma(pixel(before, x, 10))) << x;
}

namespace {

// A 100x60 probe picture whose top 20 points are a dark strip: which way up a copy of its
// target lands shows at a glance.
struct TopStripProbe : Renderer {
    TopStripProbe() : Renderer(100, 60)
    {
        bg->apply(settingsFor(probeStyle("snow", std::make_shared<Probe>())));
        bg->setStrips({0, 0, 20, 0}, {0, 0, 0, 0}, {0, 0, 1, 0});
    }
};

} // namespace

TEST(Frame, PresentingFlipsTheTargetOntoABottomUpWindow)
{
    TopStripProbe r;
    render::Device* d = render::Device::shared();
    auto window = d->makeRenderTexture(200, 120, render::PixelFormat::bgra8Unorm, false);
    ASSERT_NE(window, nullptr);
    d->presentTo(*r.view->drawable(), window->glFramebuffer(), 200, 120);
    // Read back in GL's row order: row 0 is the window's bottom row.
    const Image shown = d->readPixels(*window);
    ASSERT_EQ(shown.width, 200);
    EXPECT_GT(luma(pixel(shown, 100, 5)), 0);   // bottom of the window: lit
    EXPECT_EQ(luma(pixel(shown, 100, 115)), 0); // top of the window: the dark strip
    // Stretched: the probe's dot at (10, 30) points is at (20, 60) window pixels.
    EXPECT_GT(luma(pixel(shown, 20, 60)), 600);
}

TEST(Frame, RasterReadBackKeepsRowsAndChannels)
{
    // The raster present reads the target as 0xAARRGGBB words into rows of its own length.
    TopStripProbe r;
    render::Device* d = render::Device::shared();
    const render::Texture& target = *r.view->drawable();
    const Image rgba = d->readPixels(target);
    ASSERT_EQ(rgba.width, target.width());

    const int w = target.width(), h = target.height(), stride = w + 3;
    std::vector<std::uint32_t> rows(std::size_t(stride) * h, 0xDEADBEEFu);
    ASSERT_TRUE(d->readPixelsBGRA(target, rows.data(), stride * 4));
    int mismatches = 0, padTouched = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba.rgba[(std::size_t(y) * w + x) * 4];
            const std::uint32_t want = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 |
                                       std::uint32_t(p[1]) << 8 | p[2];
            mismatches += rows[std::size_t(y) * stride + x] != want;
        }
        for (int x = w; x < stride; ++x)
            padTouched += rows[std::size_t(y) * stride + x] != 0xDEADBEEFu;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(padTouched, 0);
    EXPECT_EQ(luma(pixel(rgba, 50, 5)), 0);  // row 0 is the top: the dark strip
    EXPECT_GT(luma(pixel(rgba, 50, 55)), 0); // lit below it

    EXPECT_FALSE(d->readPixelsBGRA(target, rows.data(), (w - 1) * 4)); // rows too short
    EXPECT_FALSE(d->readPixelsBGRA(target, nullptr, stride * 4));

    // A band at a time (the X server's stretch): the same rows, the last band shorter.
    const int band = 7;
    std::vector<std::uint32_t> banded(std::size_t(stride) * band);
    int bandMismatches = 0;
    for (int y = 0; y < h; y += band) {
        const int n = std::min(band, h - y);
        ASSERT_TRUE(d->readPixelsBGRA(target, banded.data(), stride * 4, y, n)) << "band at row " << y;
        for (int row = 0; row < n; ++row)
            bandMismatches += !std::equal(banded.begin() + std::ptrdiff_t(row) * stride,
                                          banded.begin() + std::ptrdiff_t(row) * stride + w,
                                          rows.begin() + std::ptrdiff_t(y + row) * stride);
    }
    EXPECT_EQ(bandMismatches, 0);
    EXPECT_FALSE(d->readPixelsBGRA(target, banded.data(), stride * 4, h - 2, 3)); // past the last row
    EXPECT_FALSE(d->readPixelsBGRA(target, banded.data(), stride * 4, -1, 2));
    EXPECT_FALSE(d->readPixelsBGRA(target, banded.data(), stride * 4, 0, 0));
}

TEST(Frame, OnlyWholeParticlesAreDrawn)
{
    // Seven records: two whole particles and the first record of a third, which is left out.
    struct Seven : StyleModel {
        FrameData frame(double, double, const ShaderUniforms&) override
        {
            FrameData f;
            for (float x : {20.0f, 60.0f, 100.0f})
                addParticle(f.particles, {x, 30, 6, 1}, {1, 1, 1, 0}, 0, {});
            f.particles.pop_back();
            f.particles.pop_back();
            return f;
        }
    };
    NativeStyle style = *NativeStyle::find("snow");
    style.makeModel = [] { return std::make_unique<Seven>(); };
    Renderer r(120, 60);
    r.bg->apply(settingsFor(style));
    const Image img = r.view->read();
    EXPECT_GT(luma(pixel(img, 20, 30)), 600);
    EXPECT_GT(luma(pixel(img, 60, 30)), 600);
    // Background there: neither the white dot nor a dark one (a third instance would read
    // its missing colour record as zero).
    EXPECT_GT(luma(pixel(img, 100, 30)), 30);
    EXPECT_LT(luma(pixel(img, 100, 30)), 150);
}
