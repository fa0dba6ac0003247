// NativeBackground's frame logic on the real device, watched through a probe model.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/style_setup.h"
#include "render_fixture.h"

using namespace glimfen;
using namespace glimfen::testing;

namespace {

struct Fixture {
    double clock = 500.0;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    Renderer r;
    explicit Fixture(double w = 200, double h = 120) : r(w, h, 1.0, [this] { return clock; }) {}
    render::NativeBackground& bg() { return *r.bg; }
};

} // namespace

TEST(Renderer, ApplyKeepsOrRebuildsTheModelByItsKeys)
{
    Fixture f;
    const NativeStyle style = probeStyle("snow", f.probe); // density 55, palettes own, dusk
    f.bg().apply(settingsFor(style, 1.0));
    StyleModel* first = f.bg().model();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.probe->builds, 1);
    EXPECT_EQ(f.probe->textures, 1);
    EXPECT_EQ(f.probe->dts.size(), 1u); // paused: one frame at once
    EXPECT_EQ(f.bg().uniforms().density, 55.0f);
    const auto texture = f.bg().texture();

    // The same settings again: same model, same texture, and paused, no frame: nothing
    // it would show changed (a flood of applies costs no drawing).
    f.bg().apply(settingsFor(style, 1.0));
    f.bg().apply(settingsFor(style, 1.0));
    EXPECT_EQ(f.bg().model(), first);
    EXPECT_EQ(f.bg().texture(), texture);
    EXPECT_EQ(f.probe->textures, 1);
    EXPECT_EQ(f.probe->dts.size(), 1u);

    // Palette only: model kept, texture remade, colours changed, one frame for it.
    f.bg().apply(settingsFor(style, 1.0, "dusk"));
    EXPECT_EQ(f.bg().model(), first);
    EXPECT_EQ(f.probe->textures, 2);
    EXPECT_NE(f.bg().texture(), texture);
    EXPECT_EQ(f.probe->dts.size(), 2u);
    EXPECT_EQ(f.bg().uniforms().c1, colour("#c9b8ff"));
    EXPECT_EQ(f.bg().lookKey(), "dusk|1.0");

    // Brightness only: the same.
    f.bg().apply(settingsFor(style, 1.0, "dusk", 0.8));
    EXPECT_EQ(f.bg().model(), first);
    EXPECT_EQ(f.probe->textures, 3);

    // Speed only: same model, new speed; a still frame does not show it.
    const std::size_t frames = f.probe->dts.size();
    NativeSettings faster = settingsFor(style, 1.0, "dusk", 0.8);
    faster.speed = 2.5;
    f.bg().apply(faster);
    EXPECT_EQ(f.bg().model(), first);
    EXPECT_EQ(first->speed, 2.5);
    EXPECT_EQ(f.probe->builds, 1);
    EXPECT_EQ(f.probe->dts.size(), frames);

    // Amount: 55 x 1.005 still rounds to 55 (kept); 55 x 1.01 = 55.55 rounds to 56 (rebuilt).
    f.bg().apply(settingsFor(style, 1.005, "dusk", 0.8));
    EXPECT_EQ(f.bg().model(), first);
    EXPECT_EQ(f.probe->builds, 1);
    f.bg().apply(settingsFor(style, 1.01, "dusk", 0.8));
    EXPECT_EQ(f.probe->builds, 2);
    EXPECT_EQ(f.bg().uniforms().density, 56.0f);
    EXPECT_EQ(f.bg().modelKey(), "snow|56.0|false");
    EXPECT_EQ(f.probe->textures, 4); // a new model gets a new texture

    // The pointer setting rebuilds; so does another style.
    NativeSettings pointer = settingsFor(style, 1.01, "dusk", 0.8);
    pointer.mouse = true;
    f.bg().apply(pointer);
    EXPECT_EQ(f.probe->builds, 3);
    EXPECT_EQ(f.bg().uniforms().extra.y, 1.0f);
    f.bg().apply(settingsFor(probeStyle("network", f.probe), 1.01, "dusk", 0.8));
    EXPECT_EQ(f.probe->builds, 4);

    // Amount 0 still gives density 4.
    f.bg().apply(settingsFor(style, 0.0));
    EXPECT_EQ(f.bg().uniforms().density, 4.0f);

    // The view resized meanwhile: the same settings are drawn at the new size.
    const std::size_t before = f.probe->dts.size();
    f.r.view->setBounds(240, 120);
    f.bg().apply(settingsFor(style, 0.0));
    EXPECT_EQ(f.probe->dts.size(), before + 1);
    EXPECT_EQ(f.bg().uniforms().size, (Float2{240, 120}));
}

TEST(Renderer, TimeStepsFollowRunningAndTheCap)
{
    Fixture f;
    NativeSettings s = settingsFor(probeStyle("snow", f.probe));
    s.speed = 2.0;
    f.bg().apply(s); // first frame after creation: dt 0
    ASSERT_EQ(f.probe->dts.size(), 1u);
    EXPECT_EQ(f.probe->dts.back(), 0.0);

    f.bg().setRunning(true);
    EXPECT_TRUE(f.bg().running());
    f.clock += 5; // however long it was paused
    f.bg().view().drawNow();
    EXPECT_EQ(f.probe->dts.back(), 0.0); // first frame after running changed
    f.clock += 0.05;
    f.bg().view().drawNow();
    EXPECT_NEAR(f.probe->dts.back(), 0.05, 1e-9);
    f.clock += 2; // a stall
    f.bg().view().drawNow();
    EXPECT_EQ(f.probe->dts.back(), 0.1);
    EXPECT_NEAR(f.bg().styleTime(), 2.0 * 0.15, 1e-9);
    EXPECT_FLOAT_EQ(f.probe->seen.back().real, float(5 + 0.05 + 2));

    f.bg().setRunning(true); // no change: nothing reset
    f.clock += 0.02;
    f.bg().view().drawNow();
    EXPECT_NEAR(f.probe->dts.back(), 0.02, 1e-9);

    f.bg().setRunning(false);
    f.clock += 0.03;
    f.bg().drawFrame();
    EXPECT_EQ(f.probe->dts.back(), 0.0);
}

TEST(Renderer, PointerAndStripsWhilePaused)
{
    Fixture f;
    f.bg().apply(settingsFor(probeStyle("snow", f.probe)));
    const std::size_t frames = f.probe->dts.size();
    f.bg().setMouse(12.5, 40);
    EXPECT_EQ(f.probe->dts.size(), frames); // no redraw
    EXPECT_EQ(f.bg().uniforms().mouse, (Float2{12.5f, 40.0f}));
    f.bg().setStrips({1, 2, 3, 4}, {5, 6, 7, 8}, {0, 1, 0, 0});
    EXPECT_EQ(f.probe->dts.size(), frames + 1); // one redraw
    f.bg().drawFrame();
    EXPECT_EQ(f.probe->seen.back().stripS, (Float4{5, 6, 7, 8}));
    EXPECT_EQ(f.probe->seen.back().mouse, (Float2{12.5f, 40.0f}));
}

TEST(Renderer, ResizeRebuildsAndBoardsClearOnce)
{
    Fixture f(200, 120);
    f.bg().setRunning(true);
    f.bg().apply(settingsFor(probeStyle("flow", f.probe, "f_board"))); // trails board
    for (int i = 0; i < 3; ++i) {
        f.clock += 0.02;
        f.bg().view().drawNow();
    }
    ASSERT_NE(f.bg().boardTexture(), nullptr);
    EXPECT_EQ(f.bg().boardTexture()->width(), 200);
    EXPECT_EQ(f.bg().boardTexture()->mipmapLevels(), 1);
    EXPECT_EQ(f.bg().boardClears(), 1);
    // The board shows through f_board: the probe's line across the middle is lit.
    const Image img = f.r.view->read();
    EXPECT_GT(luma(pixel(img, 100, 60)), 600);
    EXPECT_LT(luma(pixel(img, 100, 20)), 150);

    StyleModel* before = f.bg().model();
    static_cast<render::HeadlessView&>(f.bg().view()).setBounds(300, 150);
    f.clock += 0.02;
    f.bg().view().drawNow();
    EXPECT_NE(f.bg().model(), before);
    EXPECT_EQ(f.bg().uniforms().size, (Float2{300, 150}));
    ASSERT_NE(f.bg().boardTexture(), nullptr);
    EXPECT_EQ(f.bg().boardTexture()->width(), 300);
    EXPECT_EQ(f.bg().boardClears(), 2);
    for (int i = 0; i < 3; ++i) {
        f.clock += 0.02;
        f.bg().view().drawNow();
    }
    EXPECT_EQ(f.bg().boardClears(), 2);

    // A fresh board ("coalesce") is cleared on every frame and has mipmaps.
    Fixture g(64, 32);
    g.bg().setRunning(true);
    g.bg().apply(settingsFor(probeStyle("coalesce", g.probe)));
    for (int i = 0; i < 4; ++i) {
        g.clock += 0.02;
        g.bg().view().drawNow();
    }
    EXPECT_EQ(g.bg().boardClears(), 4);
    ASSERT_NE(g.bg().boardTexture(), nullptr);
    EXPECT_EQ(g.bg().boardTexture()->mipmapLevels(), 7); // 64 -> 1

    // A style without a board drops it.
    g.bg().apply(settingsFor(probeStyle("snow", g.probe)));
    EXPECT_EQ(g.bg().boardTexture(), nullptr);
}

// A picture that could not be made (a passing failure) is asked for again on later
// frames, a bounded number of times: the style does not go on without it for good, and a
// picture that can never be made is not retried on every frame.
TEST(Renderer, FailedModelPictureIsRetriedABoundedNumberOfTimes)
{
    using render::NativeBackground;
    for (const int failures : {1, 1000}) {
        SCOPED_TRACE(failures);
        Fixture f(64, 32);
        f.probe->failTextures = failures;
        f.bg().setRunning(true);
        f.bg().apply(settingsFor(probeStyle("stars", f.probe)));
        EXPECT_EQ(f.bg().texture(), nullptr);
        for (int i = 0; i < 10 * NativeBackground::textureRetryFrames; ++i) {
            f.clock += 0.02;
            f.bg().view().drawNow();
        }
        if (failures == 1) {
            EXPECT_NE(f.bg().texture(), nullptr);
            EXPECT_EQ(f.probe->textures, 2);
        } else {
            EXPECT_EQ(f.bg().texture(), nullptr);
            EXPECT_EQ(f.probe->textures, NativeBackground::textureTries);
        }
    }
}

TEST(Renderer, FrameDataReachesTheUniforms)
{
    // zw goes to extra.z/w and stays when a later frame has none; count goes to pad.x.
    struct ZwModel : StyleModel {
        int n = 0;
        FrameData frame(double, double, const ShaderUniforms&) override
        {
            FrameData f;
            f.count = 7;
            if (n++ == 0)
                f.zw = Float2{3, 4};
            return f;
        }
    };
    NativeStyle style = *NativeStyle::find("snow");
    style.makeModel = [] { return std::make_unique<ZwModel>(); };
    Renderer r(50, 50);
    r.bg->apply(settingsFor(style));
    EXPECT_EQ(r.bg->uniforms().extra.z, 3.0f);
    EXPECT_EQ(r.bg->uniforms().extra.w, 4.0f);
    EXPECT_EQ(r.bg->uniforms().pad.x, 7.0f);
    r.bg->drawFrame();
    EXPECT_EQ(r.bg->uniforms().extra.z, 3.0f);
    EXPECT_EQ(r.bg->uniforms().extra.w, 4.0f);
}

TEST(Renderer, MissingFullScreenFunctionDrawsNothing)
{
    Fixture f;
    f.bg().apply(settingsFor(probeStyle("snow", f.probe, "f_not_in_the_library")));
    EXPECT_EQ(f.bg().pipeline(), nullptr);
    EXPECT_NE(f.bg().particlePipeline(), nullptr);
    EXPECT_NE(f.bg().model(), nullptr); // the model is built all the same
    EXPECT_TRUE(f.probe->dts.empty());  // but no frame runs
    EXPECT_EQ(f.bg().view().drawable(), nullptr);
}

TEST(Renderer, RoundParticlePipelineOnlyForRoundKinds)
{
    // The light pipeline draws kinds 0, 1, 3 and 4 only: one particle of any other kind
    // (or no light pipeline at all) sends the whole draw to the full one.
    using render::NativeBackground;
    const auto* full = reinterpret_cast<const render::Pipeline*>(0x10);
    const auto* round = reinterpret_cast<const render::Pipeline*>(0x20);
    auto records = [](std::initializer_list<float> kinds) {
        Records r;
        for (float k : kinds)
            addParticle(r, {1, 2, 3, 0.5f}, {1, 1, 1, 1}, k, {});
        return r;
    };
    struct Case {
        std::initializer_list<float> kinds;
        bool round;
    };
    for (const Case& c : {Case{{}, true}, Case{{4, 0, 1, 3}, true}, Case{{4, 4, 2}, false}, Case{{0, 5}, false},
                          Case{{6}, false}, Case{{4, 7, 4}, false}}) {
        const Records r = records(c.kinds);
        EXPECT_EQ(NativeBackground::particlePipelineFor(r, full, round), c.round ? round : full) << r.size();
        EXPECT_EQ(NativeBackground::particlePipelineFor(r, full, nullptr), full);
    }
}

// A view wider than the GL's largest texture (a root window across many monitors): the
// drawable is the largest that fits, of the view's shape, and the picture is drawn into
// it rather than the frame being skipped.
TEST(Renderer, DrawableIsClampedToWhatTheGlCanDraw)
{
    render::Device* device = render::Device::shared();
    ASSERT_NE(device, nullptr) << "no EGL surfaceless device";
    const int side = device->maxDrawableSide();
    ASSERT_GT(side, 0);
    const double wide = 2.5 * side;
    Renderer r(wide, 40, 1.0);
    NativeSettings s = settingsFor("mesh");
    s.style.renderScale = 1;
    r.bg->apply(s);
    r.view->drawNow();
    EXPECT_EQ(r.view->drawableWidth(), side);
    EXPECT_NEAR(double(r.view->drawableHeight()), 40.0 * side / wide, 1.0) << "the same shape";
    EXPECT_FLOAT_EQ(r.bg->uniforms().pxPerPt.x, float(side / wide));
    const Image img = r.view->read();
    ASSERT_EQ(img.width, side);
    int lit = 0;
    for (int x = 0; x < img.width; x += 97)
        lit += luma(pixel(img, x, img.height / 2)) > 30;
    EXPECT_GT(lit, img.width / 97 / 2) << "the picture is drawn";
}

// Settings built by hand may carry a speed that is not finite (the readers clamp theirs):
// the style time starts again rather than staying undefined, and runs once the speed is
// back.
TEST(Renderer, StyleTimeNeverStaysUndefined)
{
    for (const double speed : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        SCOPED_TRACE(speed);
        Fixture f;
        NativeSettings s = settingsFor(probeStyle("snow", f.probe));
        s.speed = speed;
        f.bg().apply(s);
        f.bg().setRunning(true);
        for (int i = 0; i < 3; ++i) {
            f.clock += 0.05;
            f.bg().view().drawNow();
        }
        EXPECT_TRUE(std::isfinite(f.bg().styleTime()));
        s.speed = 2;
        f.bg().apply(s);
        const double before = f.bg().styleTime();
        f.clock += 0.05;
        f.bg().view().drawNow();
        EXPECT_NEAR(f.bg().styleTime() - before, 0.1, 1e-9);
        EXPECT_TRUE(std::isfinite(f.probe->seen.back().t));
    }
}

// With the quality lowered, a glow style reads its glow once from a target drawn at a
// quarter of the board's size instead of three mipmap levels: the picture is the one the
// three reads give at that size, within a few levels of 255, and full quality keeps the
// three reads. A style whose pass has no such variant (flow) keeps its own glow.
TEST(Renderer, LoweredQualityReadsTheGlowOnceWithTheSameLook)
{
    for (const char* id : {"coalesce", "swirl"}) {
        SCOPED_TRACE(id);
        // The same drawable (320 x 180 for 640 x 360 points) reached two ways: a backing
        // scale of 0.5 at full quality, and quality 0.5.
        double clock = 100.0;
        const auto tick = [&clock] { return clock; };
        Renderer full(640, 360, 0.5, tick), lowered(640, 360, 1.0, tick);
        for (Renderer* r : {&full, &lowered}) {
            r->bg->setRunning(true);
            r->bg->apply(settingsFor(id));
        }
        lowered.bg->setQuality(0.5, 0);
        for (int i = 0; i < 6; ++i) {
            clock += 0.05;
            full.bg->view().drawNow();
            lowered.bg->view().drawNow();
        }
        EXPECT_EQ(full.bg->bloomPipeline(), nullptr);
        ASSERT_NE(lowered.bg->bloomPipeline(), nullptr);
        EXPECT_EQ(lowered.bg->bloomPipeline()->key(), std::string("vfull/") + lowered.bg->settings()->style.fragment +
                                                          "/none/80/false/GLIMFEN_BLOOM");
        ASSERT_NE(lowered.bg->bloomTexture(), nullptr);
        EXPECT_EQ(lowered.bg->bloomTexture()->width(), 80); // the board's level 2
        EXPECT_EQ(lowered.bg->bloomTexture()->height(), 45);

        const Image a = full.view->read(), b = lowered.view->read();
        ASSERT_EQ(a.width, 320);
        ASSERT_EQ(b.width, 320);
        int largest = 0;
        long long glow = 0;
        for (std::size_t i = 0; i < a.rgba.size(); ++i) {
            largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
            glow += a.rgba[i];
        }
        // Measured: 2 (coalesce) and 4 (swirl, whose deepest level is 5 x 2 texels here);
        // no glow at all gives 45 and 88, a glow drawn half a texel off 26 and 38.
        EXPECT_LE(largest, 6);
        EXPECT_GT(glow, 0);
    }

    Renderer flow(320, 180);
    flow.bg->setRunning(true);
    flow.bg->apply(settingsFor("flow"));
    flow.bg->setQuality(0.5, 0);
    flow.bg->view().drawNow();
    EXPECT_EQ(flow.bg->bloomPipeline(), nullptr);
    EXPECT_EQ(flow.bg->bloomTexture(), nullptr);
}
