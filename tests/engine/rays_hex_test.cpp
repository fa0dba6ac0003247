#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"
#include "engine/styles/rays_hex.h"
#include "support/style_fixture.h"

using namespace glimfen;
using glimfen::testing::built;

namespace {

constexpr double pi = std::numbers::pi;

} // namespace

TEST(RaysHex, ElementCounts)
{
    struct Case {
        double density;
        std::size_t shafts, motes, pulses;
    };
    const Case cases[] = {
        {4, 4, 34, 1},     // round(0.44) + 4; 4 + 30; round(0.67) = 1
        {50, 10, 80, 8},
        {49.9, 10, 79, 8}, // motes truncate the density, shafts round it
        {0, 4, 30, 1},     // at least one pulse
        {3, 4, 33, 1},     // round(0.5) = 1 pulse: halves round up
    };
    for (const Case& c : cases) {
        auto rays = built<RaysModel>(1440, 900, c.density);
        EXPECT_EQ(rays->rays.size(), c.shafts) << c.density;
        EXPECT_EQ(rays->motes.size(), c.motes) << c.density;
        EXPECT_EQ(built<HexModel>(1440, 900, c.density, {.spacing = 8})->pulses.size(), c.pulses) << c.density;
    }

    auto make = [](const char* id) {
        NativeSettings s{*NativeStyle::find(id), 0.9, 0.8, 0.7, Palette::find("own"), false, false, 24};
        ShaderUniforms u;
        fillUniforms(u, s);
        return buildModel(s, u, 1440, 900);
    };
    auto rays = make("rays");
    auto& r = dynamic_cast<RaysModel&>(*rays);
    EXPECT_EQ(r.rays.size(), 8u);
    EXPECT_EQ(r.motes.size(), 69u);
    auto hex = make("hex");
    auto& h = dynamic_cast<HexModel&>(*hex);
    EXPECT_EQ(h.pulses.size(), 3u);
    EXPECT_EQ(h.centres.size(), 4743u);
    EXPECT_EQ(h.centres.back().x, h.centres[h.centres.size() - 2].x);
    std::size_t columns = 1;
    for (std::size_t i = 1; i < h.centres.size(); ++i)
        columns += h.centres[i].x != h.centres[i - 1].x;
    EXPECT_EQ(columns, 93u);
}

TEST(RaysHex, SetUpDrawOrderAndGeneratorHandOver)
{
    auto m = built<RaysModel>(1000, 500, 9); // 5 shafts, then 39 motes from the same generator
    StyleMaths::RNG r(7);
    EXPECT_EQ(m->rays[0].a, r.next());
    EXPECT_EQ(m->rays[0].w, 0.015 + 0.045 * r.next());
    EXPECT_EQ(m->rays[0].ph, 6.28 * r.next());
    EXPECT_EQ(m->rays[0].sp, 0.3 + 0.6 * r.next());
    for (int i = 0; i < 4 * 4; ++i)
        r.next();
    EXPECT_EQ(m->motes[0].x, 1000 * r.next());
    EXPECT_EQ(m->motes[0].y, 500 * r.next());
    EXPECT_EQ(m->motes[0].z, r.next());
    EXPECT_EQ(m->motes[0].ph, 6.28 * r.next());
    for (int i = 0; i < 38 * 4; ++i)
        r.next();
    EXPECT_EQ(m->rng.s, r.s);

    auto hex = built<HexModel>(300, 200, 30, {.spacing = 8}); // 5 pulses
    StyleMaths::RNG q(7);
    const double n = double(hex->centres.size());
    for (const HexModel::Pulse& p : hex->pulses) {
        EXPECT_EQ(p.i, std::int64_t(q.next() * n));
        EXPECT_EQ(p.life, q.next());
        EXPECT_EQ(p.dur, 1.5 + 2 * q.next());
    }
    EXPECT_EQ(hex->rng.s, q.s);
}

TEST(RaysHex, ShaftRecords)
{
    RaysModel m;
    m.build(1000, 500, 4, 1);
    ShaderUniforms u;
    // Half-way through its sweep at t = 0: pos 0.5, sin(pi/2)^1.5 = 1, flicker 0.55 (the
    // product of sines is 0), strength 0.55 x 0.3; pointing straight down the fan.
    m.rays = {{0.5, 0.04, 0, 0.5}, {0, 0.04, 0, 0.5}};
    FrameData f = m.frame(0, 0, u);
    ASSERT_EQ(f.count, 1); // the shaft at pos 0 is dark and left out
    ASSERT_EQ(f.values.size(), 1u);
    EXPECT_FLOAT_EQ(f.values[0].x, float(pi / 2));
    EXPECT_FLOAT_EQ(f.values[0].y, 0.04f * 0.35f * 0.7f);
    EXPECT_FLOAT_EQ(f.values[0].z, 0.165f);
    EXPECT_EQ(f.values[0].w, 0);

    // Later in time the sweep has moved on: pos = 0.5 + 0.03 x 10 x 0.5 = 0.65.
    f = m.frame(0, 10, u);
    ASSERT_EQ(f.count, 2); // the other shaft has swept in to pos 0.15
    EXPECT_FLOAT_EQ(f.values[0].x, float(pi * (0.5 + 0.32 * 0.15) + 0.006 * std::sin(3.0)));

    // No brightness, no shafts; the motes are still there, with alpha 0.
    u.bright = 0;
    auto full = built<RaysModel>(1000, 500, 50);
    for (double t : {0.0, 3.0, 17.0}) {
        f = full->frame(0, t, u);
        EXPECT_EQ(f.count, 0);
        EXPECT_TRUE(f.values.empty());
        ASSERT_EQ(f.particles.size(), 3 * full->motes.size());
        EXPECT_EQ(f.particles[0].w, 0);
    }
}

TEST(RaysHex, MotesRiseSwayRespawnAndWrap)
{
    RaysModel m;
    m.build(1000, 500, 4, 1);
    ShaderUniforms u;
    u.c1 = {0.25f, 0.5f, 0.75f, 1};
    u.size1 = 2;
    const double halfPi = pi / 2;
    m.motes = {
        {300, 100, 0.5, halfPi}, // rises 0.1 x 4 = 0.4, sways 1 x 0.12 x 0.1 x 60 = 0.72
        {400, -5.9, 0, 0},       // rises 0.2 to -6.1: back at the bottom, x from the generator
        {1006.5, 200, 0, 0},     // beyond the 6-point margin: wraps to the left
    };
    StyleMaths::RNG next = m.rng;
    const FrameData f = m.frame(0.1, 0, u);
    EXPECT_DOUBLE_EQ(m.motes[0].y, 99.6);
    EXPECT_DOUBLE_EQ(m.motes[0].x, 300.72);
    EXPECT_EQ(m.motes[1].y, 506);
    EXPECT_EQ(m.motes[1].x, 1000 * next.next());
    EXPECT_EQ(m.rng.s, next.s);
    EXPECT_EQ(m.motes[2].x, -6);
    ASSERT_EQ(f.particles.size(), 9u);
    EXPECT_FLOAT_EQ(f.particles[0].z, 2.0f); // size1 x (z + 0.5)
    // alpha = bright x (0.15 + 0.35 z) x (0.6 + 0.4 sin(pi/2)) = 0.325
    EXPECT_FLOAT_EQ(f.particles[0].w, 0.325f);
    EXPECT_EQ(f.particles[1], (Float4{0.25f, 0.5f, 0.75f, 0}));
    EXPECT_EQ(f.particles[2], Float4{});

    // dt 0: nothing moves.
    const auto before = m.motes;
    m.frame(0, 5, u);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(m.motes[i].x == before[i].x && m.motes[i].y == before[i].y);
}

TEST(RaysHex, HexGrid)
{
    auto m = built<HexModel>(100, 60, 4, {.spacing = 10}); // R = 13
    const double R = 13, row = 1.7320508075688772 * R;
    ASSERT_GE(m->centres.size(), 4u);
    EXPECT_EQ(m->centres[0].x, 0);
    EXPECT_EQ(m->centres[0].y, 0);
    EXPECT_EQ(m->centres[1].y, row);
    // Columns: x < 100 + 13 in steps of 19.5 -> 6 columns; rows while y < 73: four in
    // even columns (0, 22.5, 45, 67.5), three in odd ones (11.3, 33.8, 56.3).
    std::size_t columns = 0;
    for (std::size_t i = 0; i < m->centres.size(); ++i) {
        const auto& c = m->centres[i];
        if (i == 0 || c.x != m->centres[i - 1].x) {
            EXPECT_EQ(c.y, columns % 2 == 0 ? 0 : row * 0.5) << "column " << columns; // odd columns half a row lower
            ++columns;
        }
        EXPECT_LT(c.x, 100 + R);
        EXPECT_LT(c.y, 60 + R);
    }
    EXPECT_EQ(columns, 6u);
    EXPECT_EQ(m->centres.size(), 4u + 3u + 4u + 3u + 4u + 3u);

    // However large the spacing, the cell at (0, 0) is there and every pulse lights it.
    auto big = built<HexModel>(100, 60, 50, {.spacing = 1e6});
    ASSERT_EQ(big->centres.size(), 1u);
    const FrameData f = big->frame(0.016, 0, {});
    EXPECT_EQ(f.count, 8);
    // No positive spacing: no grid (and no endless loop), no records.
    for (double spacing : {0.0, -5.0, std::nan("")}) {
        auto none = built<HexModel>(100, 60, 50, {.spacing = spacing});
        EXPECT_TRUE(none->centres.empty());
        EXPECT_EQ(none->frame(0.016, 0, {}).count, 0);
    }
}

TEST(RaysHex, PulsesAdvanceAndRestart)
{
    auto m = built<HexModel>(400, 300, 18, {.spacing = 8});
    m->speed = 2;
    const double n = double(m->centres.size());
    m->pulses = {{5, 0.25, 2}, {7, 0.999, 2}, {9, 0.5, 2}};
    StyleMaths::RNG next = m->rng;
    FrameData f = m->frame(0, 0, {}); // dt 0: nothing advances
    ASSERT_EQ(f.count, 3);
    EXPECT_FLOAT_EQ(f.values[0].z, float(std::sin(pi * 0.25)));
    EXPECT_EQ(m->pulses[1].life, 0.999);

    f = m->frame(0.05, 0, {}); // life += 0.05 x 2 / 2
    EXPECT_DOUBLE_EQ(m->pulses[0].life, 0.3);
    // The second pulse passed 1: it restarts at a cell and length drawn from the model's
    // generator and shows strength sin(0) = 0 in this frame.
    EXPECT_EQ(m->pulses[1].i, std::int64_t(next.next() * n));
    EXPECT_EQ(m->pulses[1].dur, 1.5 + 2 * next.next());
    EXPECT_EQ(m->pulses[1].life, 0);
    EXPECT_EQ(m->rng.s, next.s);
    EXPECT_EQ(f.values[1].z, 0);
    const auto& c = m->centres[std::size_t(m->pulses[1].i)];
    EXPECT_EQ(f.values[1].x, float(c.x));
    EXPECT_EQ(f.values[1].y, float(c.y));
    // The centre of cell 9 and sin(pi x 0.55).
    EXPECT_EQ(f.values[2].x, float(m->centres[9].x));
    EXPECT_FLOAT_EQ(f.values[2].z, float(std::sin(pi * 0.55)));
    EXPECT_TRUE(f.particles.empty() && !f.zw);
}
