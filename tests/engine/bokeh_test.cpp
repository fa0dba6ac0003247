/*
 * Follows the bokeh discs from set-up through drift, respawn and pointer glow to the records a
 * frame returns. build() draws the discs from a seeded generator; frame(dt, t, uniforms) moves
 * them, eases their glow and returns two values per disc. The generator lives on in the model: a
 * respawn takes its next number, so a test that copies m.rng beforehand can foretell it. Tests
 * that overwrite single discs rely on the floor of six, which makes indexes 0 to 5 valid at
 * density 4.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_maths.h"
#include "engine/style_setup.h"
#include "engine/styles/bokeh.h"
#include "support/style_fixture.h"

using namespace glimfen;
using glimfen::testing::built;
using glimfen::testing::colours;

TEST(Bokeh, DiscCountFollowsDensityWithAFloorOfSix)
{
    const struct {
        double density;
        std::size_t discs;
    } cases[] = {
        {4, 6},      // round(1.6) = 2, raised to 6
        {16, 6},     // round(6.4)
        {16.25, 7},  // 6.5: halves round away from zero
        {35, 14},    // the catalogue density at the default amount
        {50, 20},
        {200, 80},
    };
    // The rows fit max(6, round(density x 0.4)).
    for (const auto& c : cases)
        EXPECT_EQ(built<BokehModel>(1440, 900, c.density)->discs.size(), c.discs) << c.density;

    NativeSettings s{*NativeStyle::find("bokeh"), 0.5, 1, 0.7, Palette::find("own"), false, false, 60};
    ShaderUniforms u;
    fillUniforms(u, s);
    EXPECT_EQ(buildModel(s, u, 1440, 900)->frame(0, 0, u).count, 14);
}

TEST(Bokeh, SetUpDrawsSevenNumbersPerDiscAndHandsTheGeneratorOn)
{
    const struct {
        double w, h, sc;
    } screens[] = {
        {1440, 900, 1.5},
        {800, 400, 400.0 / 600},
        {640, 250, 0.5}, // below 300 points the factor stays at 0.5
    };
    // sc is the factor on the radius: 900 / 600 = 1.5, while 250 / 600, about 0.42, is raised to
    // 0.5.
    for (const auto& sc : screens) {
        BokehModel m;
        // seed and size are set before build(), which works both into the discs.
        m.seed = 31;
        m.size = 1.25;
        m.build(sc.w, sc.h, 20, 1);
        StyleMaths::RNG r(31);
        // An expectation that calls r.next() uses up a number, so the order of these lines is the
        // order of set-up's draws. At factor 1.5 the radius runs from 1.5 x 1.25 x 14 = 26.25 up
        // to 112.5.
        for (const BokehModel::Disc& d : m.discs) {
            EXPECT_EQ(d.x, sc.w * r.next());
            EXPECT_EQ(d.y, sc.h * r.next());
            EXPECT_EQ(d.rad, sc.sc * (1.25 * (46 * r.next() + 14)));
            EXPECT_EQ(d.vx, (r.next() - 0.5) * 10);
            EXPECT_EQ(d.vy, -4 - 10 * r.next());
            EXPECT_EQ(d.ph, 6.28 * r.next());
            EXPECT_EQ(d.k, r.next());
            EXPECT_EQ(d.g, 0);
        }
        EXPECT_EQ(m.rng.s, r.s) << "frame() continues where set-up stopped";
    }
}

TEST(Bokeh, RespawnBelowAndWrapAtTheSides)
{
    auto mp = built<BokehModel>(1000, 500, 4);
    BokehModel& m = *mp;
    m.speed = 2;
    const double rad = 40;
    // Rises by 0.1 x 10 x 2 = 2 points this frame.
    m.discs[0] = {300, -rad + 1.5, rad, 0, -10, 0, 0.5, 0}; // ends above -rad: respawned
    m.discs[1] = {300, -rad + 2, rad, 0, -10, 0, 0.5, 0};   // ends exactly at -rad: kept
    m.discs[2] = {-rad - 0.5, 200, rad, 2, 0, 0, 0.5, 0};   // drifts back to -rad - 0.1: wraps right
    m.discs[3] = {1000 + rad, 200, rad, 1, 0, 0, 0.5, 0};   // drifts past W + rad: wraps left
    m.discs[4] = {-rad, 200, rad, 0, 0, 0, 0.5, 0};         // exactly on the edge: stays
    m.discs[5] = {500, 250, rad, 3, -4, 0, 0.5, 0};
    // A copy, so the draw can be foretold without advancing the model's own generator.
    StyleMaths::RNG next = m.rng;
    const double r = next.next();
    m.frame(0.1, 0, colours());
    EXPECT_EQ(m.discs[0].y, 500 + rad);
    EXPECT_EQ(m.discs[0].x, 1000 * r); // one draw, no drift
    EXPECT_EQ(m.discs[1].y, -rad);
    EXPECT_EQ(m.discs[1].x, 300);
    EXPECT_EQ(m.discs[2].x, 1000 + rad);
    EXPECT_EQ(m.discs[3].x, -rad);
    EXPECT_EQ(m.discs[4].x, -rad);
    EXPECT_EQ(m.discs[5].x, 500 + 0.1 * 3 * 2);
    // Velocity is scaled by speed and dt: 250 - 0.8 = 249.2, and a negative vy moves the disc up.
    EXPECT_EQ(m.discs[5].y, 250 + 0.1 * -4 * 2);
    EXPECT_EQ(m.rng.s, next.s) << "only the respawn draws";
}

TEST(Bokeh, GlowEasesInUnderThePointerAndOutAway)
{
    auto mp = built<BokehModel>(1000, 500, 4);
    BokehModel& m = *mp;
    // Parks the discs beyond the pointer's reach and without speed, so that a change of glow
    // cannot come from movement.
    for (auto& d : m.discs)
        d = {900, 400, 50, 0, 0, 0, 0.5, 0};
    m.discs[0] = {200, 200, 50, 0, 0, 0, 0.5, 0};
    m.discs[1] = {270 - 1e-9, 200, 50, 0, 0, 0, 0.5, 0}; // just inside 1.4 x rad of the pointer
    m.discs[2] = {270, 200, 50, 0, 0, 0, 0.5, 0};        // exactly 1.4 x rad away: not lit
    ShaderUniforms u = colours();
    u.mouse = {200, 200};

    // Tried first, while the glow is still 0: once lit, a disc would need several frames to fade.
    m.mouse = false;
    m.frame(0.1, 0, u);
    EXPECT_EQ(m.discs[0].g, 0) << "pointer reaction off";

    m.mouse = true;
    // The glow closes a share of the gap to its target, so two frames at one half give 0.5 and
    // then 0.75. The reach is 1.4 x 50 = 70 points, and the distance must be below it.
    FrameData f = m.frame(0.1, 0, u); // kIn = 0.5
    EXPECT_EQ(m.discs[0].g, 0.5);
    EXPECT_EQ(m.discs[1].g, 0.5);
    EXPECT_EQ(m.discs[2].g, 0);
    EXPECT_EQ(f.values[0].z, float(50 * (1 + 0.08 * 0.5)));
    // With k 0.5, ph 0 and t 0 this is bright x 0.25 x 0.7 = 0.175 x bright. A glow of 0.5 lifts
    // it by 1.4 to 0.245 x bright and grows the radius from 50 to 52.
    const double alpha = double(u.bright) * (0.16 + 0.18 * 0.5) * (0.7 + 0.3 * std::sin(0.0));
    EXPECT_EQ(f.values[0].w, float(alpha * (1 + 0.8 * 0.5)));

    m.frame(0.1, 0, u);
    EXPECT_EQ(m.discs[0].g, 0.75);
    u.mouse = {-999, 200}; // the pointer left this screen
    m.frame(0.07, 0, u);   // kOut = 0.1
    // A tenth of the way back to 0: 0.75 - 0.075 = 0.675.
    EXPECT_EQ(m.discs[0].g, 0.75 + 0.1 * (0 - 0.75));
    // A frame of dt 0 moves nothing and keeps the glow, while the shimmer follows t.
    const auto before = m.discs;
    const FrameData a = m.frame(0, 1, u), b = m.frame(0, 2, u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(m.discs[i].x, before[i].x);
        EXPECT_EQ(m.discs[i].y, before[i].y);
        EXPECT_EQ(m.discs[i].g, before[i].g);
    }
    EXPECT_NE(a.values[0].w, b.values[0].w);
}

TEST(Bokeh, RecordsCarryTheColourMixAndEdgeSoftness)
{
    // The rows fit 0.95 - 0.35 x scale, held between 0 and 0.85: scale 0.28 gives 0.852 and is
    // capped, 2.72 gives -0.002 and becomes 0.
    const struct {
        double scale;
        float e;
    } cases[] = {
        {0.28, 0.85f}, {0.1, 0.85f}, {1.0, float(0.95 - 0.35)}, {2.72, 0.0f}, {4, 0.0f},
    };
    const ShaderUniforms u = colours();
    for (const auto& c : cases) {
        auto m = built<BokehModel>(1440, 900, 50, {.scale = c.scale});
        // With dt 0 and no glow yet the discs stay as built, so their own fields predict the
        // records. Density 50 gives 20 discs, hence 40 values.
        const FrameData f = m->frame(0, 0.5, u);
        ASSERT_EQ(f.values.size(), 40u);
        EXPECT_EQ(f.count, 20);
        for (std::size_t i = 0; i < m->discs.size(); ++i) {
            const BokehModel::Disc& d = m->discs[i];
            const Float4 mixed = mixc(u.c2, u.c1, float(d.k));
            EXPECT_EQ(f.values[2 * i], (Float4{float(d.x), float(d.y), float(d.rad),
                                               float(double(u.bright) * (0.16 + 0.18 * d.k) *
                                                     (0.7 + 0.3 * std::sin(0.8 * 0.5 + d.ph)))}));
            EXPECT_EQ(f.values[2 * i + 1], (Float4{mixed.x, mixed.y, mixed.z, c.e})) << c.scale;
        }
        EXPECT_TRUE(f.particles.empty() && f.boardParticles.empty() && !f.zw && f.boardFade == 0);
    }
}
