#include <gtest/gtest.h>

#include "render/device.h"
#include "render/gl_api.h"
#include "render_fixture.h"

using namespace glimfen;
using namespace glimfen::render;
using glimfen::testing::Renderer;
using glimfen::testing::settingsFor;
using Kind = glimfen::render::NativeBackground::PoolKind;

TEST(Device, HeadlessDeviceAndLibraryAreAvailable)
{
    ASSERT_NE(Device::shared(), nullptr) << "no EGL surfaceless device";
    EXPECT_TRUE(Device::available());
    const ShaderLibrary* lib = Device::shared()->library();
    ASSERT_NE(lib, nullptr);
    for (const char* f : {"vfull", "vpart", "fpart", "f_fadeboard", "f_bloom", "f_plain", "f_board"})
        EXPECT_TRUE(lib->has(f)) << f;
    EXPECT_FALSE(lib->has("f_no_such_style"));
    EXPECT_EQ(lib->compileFunction("f_no_such_style"), 0u);
    // A context can be handed over only before the device exists.
    EXPECT_FALSE(Device::useContext(nullptr));
}

// An error flag left by some earlier, unrelated GL call (the host's, say) must not make
// the next good resource count as failed, nor a model picture go missing with it.
TEST(Device, StaleErrorFlagsDoNotFailTheNextResource)
{
    Device* d = Device::shared();
    ASSERT_NE(d, nullptr);
    const auto leaveAnError = [d] {
        ASSERT_TRUE(d->makeCurrent());
        glEnable(GLenum(0x7FFF)); // no such capability: GL_INVALID_ENUM stays flagged
    };
    leaveAnError();
    EXPECT_NE(d->makeTexture(Image{2, 2, std::vector<std::uint8_t>(16, 255)}), nullptr);
    leaveAnError();
    const std::shared_ptr<Texture> target = d->makeRenderTexture(8, 8, PixelFormat::bgra8Unorm, false);
    ASSERT_NE(target, nullptr);
    leaveAnError();
    EXPECT_NE(d->makeBuffer(64), nullptr);
    leaveAnError();
    EXPECT_FALSE(d->readPixels(*target).rgba.empty());

    // The rain's glyph atlas, made right after such an error.
    Renderer r(160, 100);
    leaveAnError();
    r.bg->apply(settingsFor("rain"));
    EXPECT_NE(r.bg->texture(), nullptr);
}

TEST(Device, PipelineKeysSpellTheFormatNumbers)
{
    using P = NativeStyle::Particles;
    EXPECT_EQ(Device::pipelineKey("vfull", "f_aurora", P::none, PixelFormat::bgra8Unorm, false),
              "vfull/f_aurora/none/80/false");
    EXPECT_EQ(Device::pipelineKey("vfull", "f_fadeboard", P::none, PixelFormat::rgba16Float, true),
              "vfull/f_fadeboard/none/115/true");
    EXPECT_EQ(Device::pipelineKey("vpart", "fpart", P::add, PixelFormat::bgra8Unorm, false), "vpart/fpart/add/80/false");
}

TEST(Device, MissingFunctionLeavesThePipelineAbsentAndUncached)
{
    Device* d = Device::shared();
    ASSERT_NE(d, nullptr);
    const std::size_t before = d->pipelineCount();
    EXPECT_EQ(d->pipeline("vfull", "f_no_such_style", NativeStyle::Particles::none, PixelFormat::bgra8Unorm, false),
              nullptr);
    // A vertex function where a fragment belongs is no pipeline either.
    EXPECT_EQ(d->pipeline("vfull", "vpart", NativeStyle::Particles::none, PixelFormat::bgra8Unorm, false), nullptr);
    EXPECT_EQ(d->pipelineCount(), before);
}

TEST(Device, TwoRenderersShareOnePipelinePerKey)
{
    Renderer a(320, 200), b(640, 400);
    a.bg->apply(settingsFor("flow"));
    b.bg->apply(settingsFor("flow"));
    for (auto get : {&render::NativeBackground::pipeline, &render::NativeBackground::boardParticlesPipeline,
                     &render::NativeBackground::boardFadePipeline}) {
        ASSERT_NE(((*a.bg).*get)(), nullptr);
        EXPECT_EQ(((*a.bg).*get)().get(), ((*b.bg).*get)().get());
    }
    EXPECT_EQ(a.bg->pipeline()->key(), "vfull/f_board/none/80/false/GLIMFEN_BOARD"); // flow's board side only
    Renderer d(100, 100);
    d.bg->apply(settingsFor("circuit")); // the same function, its picture side
    ASSERT_NE(d.bg->pipeline(), nullptr);
    EXPECT_EQ(d.bg->pipeline()->key(), "vfull/f_board/none/80/false");
    // A variant the function does not have is left out of it and of its key.
    const auto aurora = Device::shared()->pipeline("vfull", "f_aurora", NativeStyle::Particles::none,
                                                   PixelFormat::bgra8Unorm, false, {"GLIMFEN_BOARD"});
    ASSERT_NE(aurora, nullptr);
    EXPECT_EQ(aurora->key(), "vfull/f_aurora/none/80/false");
    EXPECT_EQ(a.bg->boardParticlesPipeline()->key(), "vpart/fpart/over/115/false");
    EXPECT_EQ(a.bg->boardFadePipeline()->key(), "vfull/f_fadeboard/none/115/true");
    EXPECT_EQ(a.bg->particlePipeline(), nullptr); // flow has no particle pass

    Renderer c(100, 100), e(100, 100);
    c.bg->apply(settingsFor("snow"));
    e.bg->apply(settingsFor("network"));
    ASSERT_NE(c.bg->particlePipeline(), nullptr);
    EXPECT_EQ(c.bg->particlePipeline().get(), e.bg->particlePipeline().get()); // both "over"
    EXPECT_EQ(c.bg->pipeline().get(), e.bg->pipeline().get());                 // both f_plain
    EXPECT_EQ(c.bg->boardFadePipeline(), nullptr);
}

// A style no longer shown keeps no program: its pipelines go with the last renderer that
// held them, and the next one to ask links them again.
TEST(Device, PipelinesNoRendererHoldsAreReleasedAndLinkedAgain)
{
    Device* d = Device::shared();
    ASSERT_NE(d, nullptr);
    const std::size_t before = d->pipelineCount();
    {
        Renderer r(64, 64);
        r.bg->apply(settingsFor("flow"));
        ASSERT_NE(r.bg->pipeline(), nullptr);
        EXPECT_GT(d->pipelineCount(), before);
        r.bg->apply(settingsFor("mesh"));
        Renderer other(64, 64);
        other.bg->apply(settingsFor("flow"));
        ASSERT_NE(other.bg->pipeline(), nullptr);
        EXPECT_EQ(other.bg->pipeline()->key(), "vfull/f_board/none/80/false/GLIMFEN_BOARD");
    }
    EXPECT_EQ(d->pipelineCount(), before);
}

TEST(Device, FrameBufferGrowsToTwiceTheNeedAndRotates)
{
    Renderer r(64, 64);
    auto& bg = *r.bg;
    // Before any frame: poolIndex 0.
    const Records none, one{{1, 2, 3, 4}}, three{{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    ASSERT_NE(bg.frameBuffer(none, Kind::values), nullptr);
    ASSERT_EQ(bg.pool(Kind::values).size(), 3u);
    for (const auto& b : bg.pool(Kind::values))
        EXPECT_EQ(b->length(), 32u);
    const Buffer* first = bg.pool(Kind::values)[0].get();
    EXPECT_EQ(bg.frameBuffer(one, Kind::values), first); // fits: same pool, same slot
    EXPECT_EQ(bg.pool(Kind::values)[0].get(), first);
    ASSERT_NE(bg.frameBuffer(three, Kind::values), nullptr);
    for (const auto& b : bg.pool(Kind::values))
        EXPECT_EQ(b->length(), 96u);
    EXPECT_TRUE(bg.pool(Kind::particles).empty());
    EXPECT_TRUE(bg.pool(Kind::boardParticles).empty());
    EXPECT_EQ(bg.frameBuffer(one, static_cast<Kind>(3)), nullptr);
}

TEST(Device, FrameBuffersRotateOverThreeFrames)
{
    // Frames advance poolIndex; each frame of a particle style fills the next buffer.
    auto probe = std::make_shared<glimfen::testing::Probe>();
    Renderer r(160, 100);
    r.bg->apply(settingsFor(glimfen::testing::probeStyle("snow", probe))); // paused: draws one frame
    std::vector<const Buffer*> used;
    for (int i = 0; i < 4; ++i) {
        const int index = r.bg->poolIndex();
        ASSERT_EQ(r.bg->pool(Kind::particles).size(), 3u);
        used.push_back(r.bg->pool(Kind::particles)[std::size_t(index)].get());
        r.bg->drawFrame();
    }
    EXPECT_NE(used[0], used[1]);
    EXPECT_NE(used[1], used[2]);
    EXPECT_NE(used[0], used[2]);
    EXPECT_EQ(used[3], used[0]);
}
