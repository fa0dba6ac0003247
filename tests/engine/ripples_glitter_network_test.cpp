#include <cmath>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_maths.h"
#include "engine/style_setup.h"
#include "engine/styles/ripples_glitter_network.h"
#include "support/style_fixture.h"

using namespace glimfen;
using glimfen::testing::built;
using glimfen::testing::colours;

namespace {

Float4 rgbWith(const Float4& c, float w)
{
    return {c.x, c.y, c.z, w};
}

} // namespace

// ---- Ripples ----------------------------------------------------------------------

TEST(Ripples, SixStartingDropsFromTheSeed)
{
    const auto m = built<RipplesModel>(1440, 900, 40);
    ASSERT_EQ(m->drops.size(), 6u);
    const RipplesModel::Drop& d = m->drops[0];
    EXPECT_NEAR(d.x, 1294.568, 1e-3);
    EXPECT_NEAR(d.y, 384.567, 1e-3);
    EXPECT_NEAR(d.age, 1.668, 1e-3);
    EXPECT_NEAR(d.life, 5.156, 1e-3);
    EXPECT_NEAR(d.k, 0.3552, 1e-4);
    StyleMaths::RNG r(7);
    for (int i = 0; i < 30; ++i)
        r.next();
    EXPECT_EQ(m->rng.s, r.s) << "frame() continues after the 30 set-up draws";

    for (const double density : {4.0, 500.0})
        EXPECT_EQ(built<RipplesModel>(200, 3000, density)->drops.size(), 6u);

    // dt = 0: nothing ages and nothing is made, pointer off.
    const auto before = m->drops;
    const FrameData f = m->frame(0, 3, colours());
    ASSERT_EQ(m->drops.size(), 6u);
    EXPECT_EQ(m->drops[5].age, before[5].age);
    EXPECT_EQ(f.count, 6);
    EXPECT_EQ(f.values.size(), 12u);
}

TEST(Ripples, RandomDropsComeFromTheCarriedCounter)
{
    auto mp = built<RipplesModel>(1000, 500, 4);
    RipplesModel& m = *mp;
    const ShaderUniforms u = colours();
    m.frame(0.1, 0, u);
    EXPECT_EQ(m.counter, 0.1 * 1 * (4.0 / 35 + 0.15)); // about 0.264 drops per second
    EXPECT_EQ(m.drops.size(), 6u);

    m.counter = 1; // reaching 1 exactly does not yet make a drop
    m.frame(0, 0, u);
    EXPECT_EQ(m.drops.size(), 6u);
    EXPECT_EQ(m.counter, 1);

    m.counter = 2.25; // two drops, the quarter carried on
    StyleMaths::RNG r = m.rng;
    m.frame(0, 0, u);
    ASSERT_EQ(m.drops.size(), 8u);
    EXPECT_EQ(m.counter, 0.25);
    for (std::size_t i = 6; i < 8; ++i) {
        EXPECT_EQ(m.drops[i].x, 1000 * r.next());
        EXPECT_EQ(m.drops[i].y, 500 * r.next());
        EXPECT_EQ(m.drops[i].age, 0);
        EXPECT_EQ(m.drops[i].life, 3 + 3 * r.next());
        EXPECT_EQ(m.drops[i].k, r.next());
    }
    EXPECT_EQ(m.rng.s, r.s);
}

TEST(Ripples, PointerDropsNeedMoreThanFortyPoints)
{
    auto mp = built<RipplesModel>(1000, 500, 4);
    RipplesModel& m = *mp;
    m.mouse = true;
    ShaderUniforms u = colours();
    const struct {
        float x, y;
        bool drop;
    } path[] = {
        {300, 200, true},   // the first pointer position always makes one
        {300, 200, false},  // still
        {324, 232, false},  // exactly 40 away from the last pointer drop
        {330, 235, true},   // more than 40
        {-999, 235, false}, // not on this screen
        {500, 400, true},
    };
    std::size_t n = m.drops.size();
    for (const auto& p : path) {
        u.mouse = {p.x, p.y};
        const FrameData f = m.frame(0, 0, u);
        ASSERT_EQ(m.drops.size(), n + (p.drop ? 1 : 0)) << p.x << "," << p.y;
        n = m.drops.size();
        if (p.drop) {
            const RipplesModel::Drop& d = m.drops.back();
            EXPECT_EQ(d.x, p.x);
            EXPECT_EQ(d.y, p.y);
            EXPECT_EQ(d.life, 2.5);
            EXPECT_EQ(d.k, 1);
            EXPECT_EQ(f.values.back(), rgbWith(mixc(u.c2, u.c1, 1), 0)); // starts at full c1
            EXPECT_EQ(m.lastMouseX, p.x);
        }
    }
    // The reaction switched off: no drop anywhere.
    m.mouse = false;
    u.mouse = {900, 50};
    m.frame(0, 0, u);
    EXPECT_EQ(m.drops.size(), n);
}

TEST(Ripples, AgedDropsGoAndTheOldestGoFirstAboveTheCap)
{
    auto mp = built<RipplesModel>(1000, 500, 4);
    RipplesModel& m = *mp;
    m.speed = 2;
    m.drops.clear();
    m.drops.push_back({1, 1, 1.5, 2, 0.5});  // ages to 2 = life exactly: removed
    m.drops.push_back({2, 2, 1.4, 2, 0.5});  // 1.9: stays
    m.drops.push_back({3, 3, 0, 0.25, 0.5}); // 0.5: removed
    m.drops.push_back({4, 4, 0, 3, 0.5});
    const ShaderUniforms u = colours();
    FrameData f = m.frame(0.25, 0, u);
    ASSERT_EQ(m.drops.size(), 2u);
    EXPECT_EQ(m.drops[0].x, 2);
    EXPECT_EQ(m.drops[1].x, 4);
    EXPECT_EQ(f.values[0], (Float4{2, 2, float(1.4 + 0.25 * 2), 2}));
    const double v = 0.3 + 0.7 * 0.5 * (1 - 1.9 / 2);
    EXPECT_EQ(f.values[1], rgbWith(mixc(u.c2, u.c1, float(v)), 0));

    m.drops.clear();
    for (int i = 0; i < 130; ++i)
        m.drops.push_back({double(i), 0, 0, 5, 1});
    f = m.frame(0, 0, u);
    ASSERT_EQ(m.drops.size(), 120u);
    EXPECT_EQ(m.drops.front().x, 10);
    EXPECT_EQ(m.drops.back().x, 129);
    EXPECT_EQ(f.count, 120);
}

// A speed far beyond any reader's range set on the model itself (the readers clamp
// theirs): the backlog of drops makes one full set, not an endless loop, and once the
// speed is back the drops come at their rate again, also after a speed that was not a
// number.
TEST(Ripples, AnyBacklogMakesAtMostOneFullSetAndTheRateComesBack)
{
    const ShaderUniforms u = colours();
    for (const double extreme : {1e300, 1e17, HUGE_VAL, -1e300, -HUGE_VAL, std::nan("")}) {
        SCOPED_TRACE(extreme);
        auto m = built<RipplesModel>(1000, 500, 35);
        m->speed = extreme;
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(m->frame(0.1, 0, u).count, 121);
        EXPECT_TRUE(std::isfinite(m->counter));
        m->speed = 1;
        // 1.15 drops a second at density 35: 10 to 12 in ten seconds, by where the counter
        // was left (a drop made in a frame has aged by that frame's step).
        int made = 0;
        for (int i = 0; i < 100; ++i) {
            m->frame(0.1, 0, u);
            for (const RipplesModel::Drop& d : m->drops)
                made += d.age == 0.1;
        }
        EXPECT_GE(made, 10);
        EXPECT_LE(made, 12);
    }
}

TEST(Ripples, RingScaleInZw)
{
    const struct {
        double w, h, scale;
        float zw;
    } cases[] = {
        {1440, 900, 1, 1.5f},
        {1440, 900, 2, 3.0f},
        {300, 200, 1, 0.6f}, // never below 0.6 x scale
        {400, 3000, 0.5, float(0.5 * (400.0 / 600))},
    };
    for (const auto& c : cases) {
        RipplesModel m;
        m.build(c.w, c.h, 40, c.scale);
        const FrameData f = m.frame(0, 0, colours());
        ASSERT_TRUE(f.zw);
        EXPECT_EQ(f.zw->x, c.zw) << c.w << "x" << c.h;
        EXPECT_EQ(f.zw->y, 0);
        EXPECT_TRUE(f.particles.empty());
    }
}

// ---- Glitter ----------------------------------------------------------------------

TEST(Glitter, MoteCountAndDrawOrder)
{
    const struct {
        double w, h, density;
        std::size_t motes;
    } cases[] = {
        {1440, 900, 50, 1400},  // round(7200) + 60, capped
        {100, 100, 4, 64},      // round(4.44) + 60
        {90, 50, 4, 62},        // round(2.0) + 60
        {1, 1, 4, 60},          // never fewer than 60
        {600, 300, 20, 460},
    };
    for (const auto& c : cases)
        EXPECT_EQ(built<GlitterModel>(c.w, c.h, c.density)->ps.size(), c.motes) << c.w << "x" << c.h;

    const auto m = built<GlitterModel>(600, 300, 20, {.seed = 12});
    StyleMaths::RNG r(12);
    for (const GlitterModel::P& p : m->ps) {
        EXPECT_EQ(p.z, std::pow(r.next(), 1.6)); // z first
        EXPECT_EQ(p.x, 600 * r.next());
        EXPECT_EQ(p.y, 300 * r.next());
        EXPECT_EQ(p.ph, 6.28 * r.next());
        EXPECT_EQ(p.tw, 1.5 + 4 * r.next());
        EXPECT_EQ(p.sw, 6.28 * r.next());
    }
    EXPECT_EQ(m->rng.s, r.s);
}

TEST(Glitter, NearMotesSparkleAndColourFollowsHeight)
{
    auto mp = built<GlitterModel>(800, 400, 4);
    GlitterModel& m = *mp;
    m.scale = 1.5;
    m.ps.assign({
        {100, 0, 0.9, 0.3, 2, 0},  // near, at the top: sparkle, halo, core in c1
        {200, 400, 0.86, 0, 2, 0}, // exactly 0.86 is not near enough; at the bottom
        {300, 100, 0.2, 1, 3, 0},
    });
    const ShaderUniforms u = colours();
    const double t = 0.75;
    const FrameData f = m.frame(0, t, u);
    ASSERT_EQ(f.particles.size(), 3u * (3 + 2 + 2));
    EXPECT_EQ(f.values.size(), 0u);
    EXPECT_EQ(f.count, 0);
    EXPECT_FALSE(f.zw);

    const std::size_t sparkle = 0, halo = 3, core = 6;
    const double z = 0.9;
    const double a = (0.7 * z + 0.18) * (0.55 + 0.45 * std::sin(0.3 + 2 * t)) * double(u.bright);
    const double s2 = (1.6 * z + 0.4) * double(u.size1);
    const Float4 top = mixc(u.c1, u.c2, 0);
    EXPECT_EQ(f.particles[sparkle],
              (Float4{100, 0, float(1.6 * ((z - 0.86) * 10 / 0.14 + 4) * double(u.size1)), float(0.55 * a)}));
    EXPECT_EQ(f.particles[sparkle + 1], rgbWith(top, 1));
    EXPECT_EQ(f.particles[sparkle + 2], Float4{});
    EXPECT_EQ(f.particles[halo], (Float4{100, 0, float((70 * z + 6) * 1.5), float(a)}));
    EXPECT_EQ(f.particles[halo + 1], rgbWith(top, 4));
    EXPECT_EQ(f.particles[halo + 2], (Float4{float(s2), 0, 0, 0}));
    EXPECT_EQ(f.particles[core], (Float4{100, 0, float(0.9 * s2 + 0.3), float(std::min(1.3 * a, 1.0))}));
    EXPECT_EQ(f.particles[core + 1], rgbWith(mixc(top, white4, 0.5f), 0));

    // The second mote: halo first, three quarters of the way to c2 at the bottom.
    EXPECT_EQ(f.particles[9].x, 200);
    EXPECT_EQ(f.particles[10], rgbWith(mixc(u.c1, u.c2, 0.75f), 4));
    EXPECT_EQ(f.particles[13].w, 0);
}

TEST(Glitter, RisesSwaysAndReentersBelow)
{
    auto mp = built<GlitterModel>(800, 400, 4);
    GlitterModel& m = *mp;
    m.speed = 2;
    const double sf = 400.0 / 700;
    // m = 70 z + 6 at scale 1: 6 for z = 0.
    m.ps.assign({
        {100, 200, 0.5, 0, 2, 1.0},
        {300, -6 + 0.1 * 2 * sf * 18, 0, 0, 2, 0}, // rises exactly to -m: stays
        {500, -5.9, 0, 1.5, 2.5, 0.5},             // rises above -m: re-enters below
    });
    StyleMaths::RNG r = m.rng;
    const double t = 2;
    m.frame(0.1, t, colours());
    EXPECT_EQ(m.ps[0].y, 200 - 0.1 * 2 * sf * (110 * 0.5 + 18));
    EXPECT_EQ(m.ps[0].x, 100 + std::sin(0.6 * t + 1.0) * 0.15 * (0.5 + 1) * 0.1 * 60); // not scaled by speed
    EXPECT_EQ(m.ps[1].y, -6);
    EXPECT_EQ(m.ps[2].y, 400 + 6 * r.next()); // y drawn first, then x
    EXPECT_EQ(m.ps[2].x, 800 * r.next());
    EXPECT_EQ(m.ps[2].z, 0);
    EXPECT_EQ(m.ps[2].ph, 1.5);
    EXPECT_EQ(m.ps[2].tw, 2.5);
    EXPECT_EQ(m.ps[2].sw, 0.5);
    EXPECT_EQ(m.rng.s, r.s);
}

TEST(Glitter, PointerPushesXOnlyBetweenOneAnd120Points)
{
    const struct {
        bool mouse;
        float px, py;
        double x0;
        bool pushed;
    } cases[] = {
        {true, 400, 200, 400, false},     // at the pointer (d <= 1)
        {true, 400, 200, 400.5, false},   // d = 0.5
        {true, 400, 200, 460, true},      // d = 60: pushed right
        {true, 400, 200, 340, true},      // pushed left
        {true, 400, 200, 520, false},     // d = 120 exactly
        {true, 400, 200, 530, false},
        {true, -999, 200, 460, false},    // no pointer on this screen
        {false, 400, 200, 460, false},    // reaction off
    };
    for (const auto& c : cases) {
        auto mp = built<GlitterModel>(800, 400, 4);
        GlitterModel& m = *mp;
        m.mouse = c.mouse;
        m.ps.assign({{c.x0, 200, 0.5, 0, 2, 0}});
        ShaderUniforms u = colours();
        u.mouse = {c.px, c.py};
        m.frame(0, 0, u); // dt 0: no rise, no sway
        const double d = std::abs(c.x0 - 400);
        const double want = c.pushed ? c.x0 + 3 * (c.x0 - 400) / d * (1 - d / 120) : c.x0;
        EXPECT_EQ(m.ps[0].x, want) << c.x0 << " mouse " << c.mouse << " at " << c.px;
        EXPECT_EQ(m.ps[0].y, 200);
    }
}

// ---- Network ----------------------------------------------------------------------

TEST(Network, PointCountAndDrawOrder)
{
    const struct {
        double w, h, density;
        std::size_t points;
    } cases[] = {
        {1440, 900, 50, 197},    // round(185.14) + 12
        {3840, 2160, 50, 260},   // capped
        {100, 100, 4, 12},
        {1440, 900, 32, 130},    // the catalogue density at the default amount: round(118.49) + 12
    };
    for (const auto& c : cases)
        EXPECT_EQ(built<NetworkModel>(c.w, c.h, c.density)->ns.size(), c.points) << c.w << "x" << c.h;

    const auto m = built<NetworkModel>(640, 480, 30, {.seed = 5});
    StyleMaths::RNG r(5);
    for (const NetworkModel::N& n : m->ns) {
        EXPECT_EQ(n.x, 640 * r.next());
        EXPECT_EQ(n.y, 480 * r.next());
        EXPECT_EQ(n.vx, (r.next() - 0.5) * 30);
        EXPECT_EQ(n.vy, (r.next() - 0.5) * 30);
    }
}

TEST(Network, WrapsAtTheEdgesAndLinksOnlyDirectNeighbours)
{
    auto mp = built<NetworkModel>(1000, 500, 4);
    NetworkModel& m = *mp;
    m.spacing = 10; // link distance 60
    m.speed = 2;
    m.ns.assign({
        {999, 250, 10, 0},  // leaves the right edge and comes back in at x = 1
        {50, 250, 0, 0},    // 49 from point 0: linked
        {980, 250, 0, 0},   // 21 from point 0 across the edge: not linked
        {50, 309.5, 0, 0},  // 59.5 below point 1: linked
        {86, 298, 0, 0},    // exactly 60 from point 1 (36, 48): not linked; 37.8 from point 3
        {95, 205, 0, 0},    // 45 off point 1 on both axes: 63.6 away, not linked
    });
    const ShaderUniforms u = colours();
    const FrameData f = m.frame(0.1, 0, u);
    EXPECT_EQ(m.ns[0].x, std::fmod(999 + 0.1 * 2 * 10 + 1000, 1000.0));
    EXPECT_NEAR(m.ns[0].x, 1, 1e-9);

    const std::pair<std::size_t, std::size_t> links[] = {{0, 1}, {1, 3}, {3, 4}};
    ASSERT_EQ(f.particles.size(), 3u * (3 + 6));
    const float width = 1.0f; // max(1.25 x 0.8, 0.5)
    for (std::size_t k = 0; k < 3; ++k) {
        const NetworkModel::N &a = m.ns[links[k].first], &b = m.ns[links[k].second];
        const double dist = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
        EXPECT_EQ(f.particles[3 * k], (Float4{float(a.x), float(a.y), float(b.x), float(b.y)})) << k;
        EXPECT_EQ(f.particles[3 * k + 1], rgbWith(u.c2, 5));
        EXPECT_EQ(f.particles[3 * k + 2], (Float4{float((1 - dist / 60) * double(u.bright) * 0.8), width, 0, 0}));
    }
    EXPECT_EQ(f.particles[5].x, float((1 - 59.5 / 60) * double(u.bright) * 0.8));
    for (std::size_t i = 0; i < 6; ++i) { // the points after every link
        EXPECT_EQ(f.particles[9 + 3 * i], (Float4{float(m.ns[i].x), float(m.ns[i].y), 1.25f + 1.5f, u.bright}));
        EXPECT_EQ(f.particles[9 + 3 * i + 1], rgbWith(u.c1, 0));
        EXPECT_EQ(f.particles[9 + 3 * i + 2], Float4{});
    }
    EXPECT_TRUE(f.values.empty() && f.count == 0 && !f.zw && f.boardParticles.empty());
}

TEST(Network, PointerPushesAwayAtAFixedRate)
{
    const struct {
        bool mouse;
        float px, py;
        double x0, y0;
        double wantX, wantY;
    } cases[] = {
        {true, 500, 250, 560, 250, 560 + 1.2 * 0.1 * 60, 250},         // d = 60: 7.2 points right
        {true, 500, 250, 470, 210, 470 - 0.6 * 7.2, 210 - 0.8 * 7.2}, // d = 50, both axes
        {true, 500, 250, 500.5, 250, 500.5, 250},                     // d <= 1
        {true, 500, 250, 620, 250, 620, 250},                         // d = 120
        {true, -999, 250, 560, 250, 560, 250},                        // no pointer here
        {false, 500, 250, 560, 250, 560, 250},                        // reaction off
        {true, 950, 250, 999.5, 250, 999.5 + 7.2, 250},               // left outside until the next wrap
    };
    for (const auto& c : cases) {
        auto mp = built<NetworkModel>(1000, 500, 4);
        NetworkModel& m = *mp;
        m.mouse = c.mouse;
        m.speed = 3; // the push ignores the speed
        m.ns.assign({{c.x0, c.y0, 0, 0}});
        ShaderUniforms u = colours();
        u.mouse = {c.px, c.py};
        m.frame(0.1, 0, u);
        EXPECT_NEAR(m.ns[0].x, c.wantX, 1e-9) << c.x0 << "," << c.y0;
        EXPECT_NEAR(m.ns[0].y, c.wantY, 1e-9) << c.x0 << "," << c.y0;
    }
    auto mp = built<NetworkModel>(1000, 500, 4);
    NetworkModel& m = *mp;
    m.ns.assign({{1006.7, 250, 0, 0}});
    m.frame(0, 0, colours());
    EXPECT_NEAR(m.ns[0].x, 6.7, 1e-9);
}
