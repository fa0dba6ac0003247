/*
 * Checks the data that styles hand to the shaders and the order in which a model is built. The
 * uniforms must keep their layout and defaults, and particles are appended to a flat list of
 * four-float records. Building a model must store the arguments before the set-up hook runs, and
 * the base class must work by itself, giving an empty frame and no texture.
 */
#include <cstddef>

#include <gtest/gtest.h>

#include "engine/style_model.h"

using namespace glimfen;

TEST(ShaderUniforms, DefaultsAndLayout)
{
    // The GPU reads these bytes: the layout is also checked at compile time.
    static_assert(sizeof(ShaderUniforms) == 208 && alignof(ShaderUniforms) == 16);
    const ShaderUniforms u;
    EXPECT_EQ(u.size, (Float2{1, 1}));
    EXPECT_EQ(u.pxPerPt, (Float2{1, 1}));
    EXPECT_EQ(u.bright, 1);
    EXPECT_EQ(u.density, 50);
    EXPECT_EQ(u.size1, 1);
    EXPECT_EQ(u.c1, (Float4{1, 1, 1, 1}));
    EXPECT_EQ(u.bg, (Float4{0, 0, 0, 1}));
    EXPECT_EQ(u.mouse, (Float2{-9999, -9999}));
    EXPECT_EQ(u.extra, Float4{});
    EXPECT_EQ(u.stripO, Float4{});
}

TEST(AddParticle, PacksThreeRecordsWithTheKind)
{
    Records list{{9, 9, 9, 9}};
    addParticle(list, {1, 2, 3, 4}, {5, 6, 7, 7}, 2, {8, 9, 10, 11});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], (Float4{1, 2, 3, 4}));
    // The kind takes the fourth place of the second record, so the 7 passed there gives way to 2.
    EXPECT_EQ(list[2], (Float4{5, 6, 7, 2}));
    EXPECT_EQ(list[3], (Float4{8, 9, 10, 11}));
}

namespace {

struct Counting : StyleModel {
    int setUps = 0;
    double seenW = 0;
    void setUp() override
    {
        ++setUps;
        // Copied inside the hook, so finding 800 here proves that W was stored before the call.
        seenW = W;
    }
};

} // namespace

TEST(StyleModel, BuildStoresThenSetsUpOnce)
{
    Counting m;
    EXPECT_EQ(m.speed, 1.0);
    EXPECT_EQ(m.seed, 7);
    EXPECT_EQ(m.spacing, 14.0);
    m.build(800, 600, 45, 1);
    EXPECT_EQ(m.setUps, 1);
    EXPECT_EQ(m.seenW, 800);
    EXPECT_EQ(m.H, 600);
    EXPECT_EQ(m.density, 45);
    EXPECT_EQ(m.scale, 1);

    StyleModel base;
    const FrameData f = base.frame(0.016, 1, ShaderUniforms{});
    EXPECT_TRUE(f.values.empty());
    EXPECT_EQ(f.count, 0);
    EXPECT_TRUE(f.particles.empty());
    EXPECT_FALSE(f.zw.has_value());
    EXPECT_EQ(base.texture(nullptr, ShaderUniforms{}), nullptr);
}
