/*
 * Pins the element counts, set-up draws and frame records of the aurora, mesh and shift models.
 * built<T>(w, h, density) yields a model that is already set up; frame(dt, t, uniforms) then
 * returns two Float4 values per element, so element i is at 2i and 2i + 1. Aurora and mesh compute
 * a frame from t, whereas shift moves its stored glows by dt. Many results are compared exactly,
 * so an expected value has to be worked out in the model's own order of operations.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_maths.h"
#include "engine/style_setup.h"
#include "engine/styles/aurora_mesh_shift.h"
#include "support/style_fixture.h"

using namespace glimfen;
using glimfen::testing::built;

TEST(ColourFields, ElementCountsByDensityAndWidth)
{
    struct Case {
        double w, density;
        std::size_t aurora, pools, glows;
    };
    // aurora: min(round(density x 3.5 x max(W/1200, 0.4)) + 120, 500)
    const Case cases[] = {
        {1440, 0, 120, 3, 8},
        {1440, 4, 137, 3, 9},      // round(0.8) = 1 glow more than 8
        {1440, 10, 162, 4, 10},    // round(2.0)
        {1440, 30, 246, 5, 14},    // round(1.5) = 2: halves round up
        {1440, 50, 330, 6, 18},
        {300, 50, 190, 6, 18},     // below 480 points the width factor stays 0.4
        {7680, 200, 500, 13, 48},  // never more than 500 strands
    };
    // The rows fit 3 + round(density / 20) pools and 8 + round(density / 5) glows, whatever the
    // width. For 1440 and 50: 50 x 3.5 x 1.2 = 210 strands over 120, 2.5 rounded to 3 pools over
    // 3, and 10 glows over 8.
    for (const Case& c : cases) {
        EXPECT_EQ(built<AuroraModel>(c.w, 900, c.density)->nodes.size(), c.aurora) << c.w << " " << c.density;
        EXPECT_EQ(built<MeshModel>(c.w, 900, c.density)->pools.size(), c.pools) << c.density;
        EXPECT_EQ(built<ShiftModel>(c.w, 900, c.density)->glows.size(), c.glows) << c.density;
    }
}

TEST(ColourFields, CatalogueTuningOnADefaultScreen)
{
    // Takes the density from the catalogue instead of setting it by hand, so changed tuning shows
    // up here. At density 31 aurora gets 31 x 3.5 x 1.2 = 130.2, so 130 strands on top of 120.
    auto count = [](const char* id) {
        NativeSettings s{*NativeStyle::find(id), 0.9, 0.8, 0.7, Palette::find("own"), false, false, 24};
        ShaderUniforms u;
        fillUniforms(u, s);
        auto m = buildModel(s, u, 1440, 900);
        return m->frame(0, 0, u).count;
    };
    EXPECT_EQ(count("aurora"), 250); // effective density 31
    EXPECT_EQ(count("mesh"), 5);
    EXPECT_EQ(count("shift"), 15);
}

TEST(ColourFields, SetUpDrawsInOrderFromTheSeed)
{
    const auto ap = built<AuroraModel>(1200, 800, 20);
    const AuroraModel& a = *ap;
    // Must equal the seed built() uses. A strand takes four draws in this order, so one draw more,
    // fewer or swapped in set-up breaks the match.
    StyleMaths::RNG r(7);
    const double count = double(a.nodes.size());
    for (std::size_t i = 0; i < 3; ++i) {
        const double r1 = r.next(), r2 = r.next(), r3 = r.next(), r4 = r.next();
        // Density 20 gives 190 strands, so a slot is 1200 / 190, about 6.3 points wide; strand 2
        // lies between about 12.6 and 18.9.
        EXPECT_EQ(a.nodes[i].x, 1200 * ((r1 + double(i)) / count));
        EXPECT_EQ(a.nodes[i].w, r2 * 7 + 2);
        EXPECT_EQ(a.nodes[i].ph, r3 * 100);
        EXPECT_EQ(a.nodes[i].k, r4);
    }
    for (std::size_t i = 1; i < a.nodes.size(); ++i)
        EXPECT_LT(a.nodes[i - 1].x, a.nodes[i].x); // one strand per slot, ordered by x

    const auto mp = built<MeshModel>(1200, 800, 50);
    const MeshModel& m = *mp;
    for (std::size_t i = 0; i < m.pools.size(); ++i)
        EXPECT_EQ(m.pools[i].k, int(i));
    // Same seed, same elements; another seed, others.
    EXPECT_EQ(built<ShiftModel>(1200, 800, 50)->glows[3].rad, built<ShiftModel>(1200, 800, 50)->glows[3].rad);
    // Built by hand because the seed has to be in place before build() draws from it.
    ShiftModel other;
    other.seed = 8;
    other.build(1200, 800, 50, 1);
    EXPECT_NE(other.glows[3].rad, built<ShiftModel>(1200, 800, 50)->glows[3].rad);
}

TEST(ColourFields, RecordsAndTimeDependence)
{
    ShaderUniforms u;
    // One channel per colour, so a mixed result shows how much of each went in.
    u.c1 = {1, 0, 0, 1};
    u.c2 = {0, 0, 1, 1};
    u.bg = {0, 0.5f, 0, 1};
    u.bright = 0.7f;
    u.size1 = 2;

    auto meshp = built<MeshModel>(1000, 500, 50);
    MeshModel& mesh = *meshp;
    const FrameData f = mesh.frame(0.05, 3.5, u);
    ASSERT_EQ(f.values.size(), 2 * mesh.pools.size());
    EXPECT_EQ(f.count, int(mesh.pools.size()));
    // Pool 2 fills values 4 and 5, and pool 4 ends at value 9; density 50 gives six pools, so both
    // exist. The sine keeps x between 20 and 980 on this width.
    const MeshModel::Pool& p = mesh.pools[2];
    EXPECT_EQ(f.values[4].x, float(1000 * (0.48 * std::sin(3.5 * p.fx + p.ph) + 0.5)));
    EXPECT_EQ(f.values[4].z, float(1 * ((0.25 * p.s + 0.45) * 1000)));
    EXPECT_EQ(f.values[4].w, 0.7f * 0.9f);
    EXPECT_EQ(f.values[5], (Float4{0.5f, 0, 0.5f, 0})); // third colour: c1 and c2 half and half
    EXPECT_EQ(f.values[9], (Float4{0, 0.175f, 0.65f, 0})); // fifth: c2 towards bg by 0.35
    EXPECT_TRUE(f.particles.empty() && f.boardParticles.empty() && !f.zw && f.boardFade == 0);

    // Aurora and mesh are functions of t alone.
    auto aurorap = built<AuroraModel>(1000, 500, 30);
    AuroraModel& aurora = *aurorap;
    // Different dt at the same t: a dependence on dt, or on the frame before, would show as a
    // difference.
    const FrameData a1 = aurora.frame(0, 12.25, u), a2 = aurora.frame(0.1, 12.25, u);
    EXPECT_EQ(a1.values, a2.values);
    EXPECT_EQ(mesh.frame(0, 3.5, u).values, f.values);
    EXPECT_EQ(a1.values[0].y, float(aurora.nodes[0].w * 2));
    // First records sit at even indexes. On a height of 500 the band is 130 to 390, with 0.001
    // allowed for float rounding.
    for (std::size_t i = 0; i < a1.values.size(); i += 2) {
        EXPECT_GE(a1.values[i].z, 500 * 0.26f - 0.001f);
        EXPECT_LE(a1.values[i].z, 500 * 0.78f + 0.001f);
    }

    // Shift integrates with dt: dt 0 leaves every glow in place.
    auto shiftp = built<ShiftModel>(1000, 500, 50);
    ShiftModel& shift = *shiftp;
    const auto before = shift.glows;
    const FrameData s0 = shift.frame(0, 1, u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(shift.glows[i].x, before[i].x);
        EXPECT_EQ(s0.values[2 * i].x, float(before[i].x * 1000));
        EXPECT_EQ(s0.values[2 * i].w, 0.7f * 0.45f);
    }
}

TEST(ColourFields, ShiftWrapsOnceFullyOffScreen)
{
    ShiftModel shift;
    shift.speed = 2;
    shift.build(1000, 500, 4, 1);
    ShaderUniforms u;
    // Positions are shares of the screen, and a step is velocity x speed x dt, here 0.2 x
    // velocity. Glow 0 moves 0.002 right, lands past 1.2 and restarts at exactly -0.2; glow 2
    // reaches 1.19098 and is left alone.
    shift.glows[0] = {1.2 - 1e-9, 0.5, 0.01, 0, 0.2};   // moves past 1.2
    shift.glows[1] = {0.5, -0.2 + 1e-9, 0, -0.01, 0.2}; // falls below -0.2
    shift.glows[2] = {1.19, 0.5, 0.0049, 0, 0.2};       // stays inside the margin
    const FrameData f = shift.frame(0.1, 0, u);
    EXPECT_EQ(shift.glows[0].x, -0.2);
    EXPECT_EQ(f.values[0].x, float(-0.2 * 1000));
    EXPECT_EQ(shift.glows[1].y, 1.2);
    EXPECT_EQ(shift.glows[2].x, 1.19 + 0.0049 * 2 * 0.1);
}

TEST(ColourFields, NoElementsBeforeSetUp)
{
    ShaderUniforms u;
    for (StyleModel* m : std::initializer_list<StyleModel*>{new AuroraModel, new MeshModel, new ShiftModel}) {
        // A dt above 0, so that movement too is tried with no elements.
        const FrameData f = m->frame(0.016, 1, u);
        EXPECT_TRUE(f.values.empty());
        EXPECT_EQ(f.count, 0);
        delete m;
    }
}
