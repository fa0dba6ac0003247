/*
 * Pins the flow, swirl and vortex models to exact numbers by working their formulas out a second
 * time. Most tests build a model, often replace its particles with a few known ones, run one frame
 * and compare the records and the particles with sums done here in double. A second generator,
 * started from the same seed or copied just before the frame, replays the draws, and comparing its
 * final state shows that no draw was added, dropped or reordered. The comparisons are mostly
 * exact, so the order of the arithmetic matters too, not only its result.
 */
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_maths.h"
#include "engine/styles/flow_swirl_vortex.h"
#include "support/style_fixture.h"

using namespace glimfen;
using glimfen::testing::built;
using glimfen::testing::colours;

namespace {

constexpr double pi = 3.141592653589793;

// The sums below are worked out for these.
const glimfen::testing::Colours kColours{{1, 0.5f, 0.25f, 1}, {0.1f, 0.2f, 0.9f, 1}, 0.8f, 0.7f};

// Sums stay in double and are rounded to float once, here. Rounding earlier could change the last
// bit and break the exact comparisons.
Float4 lanes(double a, double b, double c, double d)
{
    return {float(a), float(b), float(c), float(d)};
}

// The fourth lane of the colour record carries the particle kind, so the colour's own alpha is
// dropped.
Float4 withKind(const Float4& c, float kind)
{
    return {c.x, c.y, c.z, kind};
}

// Particle i of a frame: its three records.
struct Particle {
    // For flow and swirl p1 is a segment, old position then new. For the vortex it is position,
    // size and opacity. p2 is the colour with the kind in w, and p3 holds opacity and width for
    // segments, or the heading for the vortex.
    Float4 p1, p2, p3;
};

// Records lie flat, so particle 2 occupies entries 6, 7 and 8. Nothing here checks the index: i
// must be below a third of the record count.
Particle particle(const FrameData& f, std::size_t i)
{
    return {f.boardParticles[3 * i], f.boardParticles[3 * i + 1], f.boardParticles[3 * i + 2]};
}

} // namespace

TEST(BoardStyles, ElementCounts)
{
    struct Case {
        double w, h, density;
        std::size_t flow, swirl, vortex;
    };
    // Flow fits w x h x density / 25000 and vortex the same product / 88000. Swirl fits 8 x
    // density x max(w / 1200, 0.4): at 1440 wide the factor is 1.2, and 8 x 35 x 1.2 = 336. The
    // added constants are what a 1 x 1 view is left with, apart from swirl's 13.
    const Case cases[] = {
        {1440, 900, 35, 1914, 536, 605},   // round(1814.4) + 100; round(336) + 200; round(515.45) + 90
        {1440, 900, 50, 2500, 680, 826},   // flow reaches its cap
        {1440, 300, 35, 705, 536, 262},    // swirl does not look at the height
        {300, 900, 35, 478, 312, 197},     // below 480 points swirl's width factor stays 0.4
        {479, 900, 35, 704, 312, 261},
        {3840, 2160, 55, 2500, 900, 1200}, // every cap
        {1, 1, 4, 100, 213, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(built<FlowModel>(c.w, c.h, c.density)->ps.size(), c.flow) << c.w << "x" << c.h << " " << c.density;
        EXPECT_EQ(built<SwirlModel>(c.w, c.h, c.density)->ps.size(), c.swirl) << c.w << "x" << c.h << " " << c.density;
        const auto v = built<VortexModel>(c.w, c.h, c.density);
        EXPECT_EQ(v->ps.size(), c.vortex) << c.w << "x" << c.h << " " << c.density;
        // Particle colours depend on the uniforms, which set-up does not have; the first frame
        // fills them.
        EXPECT_TRUE(v->cols.empty());
    }
}

// Each expected value takes the next draw, so a single extra or missing draw in set-up shifts all
// that follow. ASSERT stops at the first mismatch, since later ones would only repeat it.
TEST(BoardStyles, SetUpDrawsInOrderAndHandsTheGeneratorOn)
{
    {
        const auto m = built<FlowModel>(1440, 900, 35, {.seed = 11});
        StyleMaths::RNG r(11);
        for (const FlowModel::P& p : m->ps) {
            ASSERT_EQ(p.x, 1440 * r.next());
            ASSERT_EQ(p.y, 900 * r.next());
            ASSERT_EQ(p.life, 5 * r.next());
        }
        // Equal state means that set-up left the generator exactly three draws per tracer on,
        // ready for the respawns.
        EXPECT_EQ(m->rng.s, r.s);
    }
    {
        const auto m = built<SwirlModel>(1000, 700, 20);
        StyleMaths::RNG r(7);
        std::vector<SwirlModel::P> want;
        for (std::size_t i = 0; i < m->ps.size(); ++i) {
            // Eleven draws belong to each tracer, yet only 0, 1, 2, 3, 6 and 10 are used. The
            // other five must still be taken to keep the sequence in step.
            double d[11];
            for (double& v : d)
                v = r.next();
            want.push_back({1000 * d[0], 700 * d[1], 6 * d[2], 1.5 + 1.5 * d[10], d[3], 0.6 + 0.8 * d[6]});
        }
        // A second pass, run only after all tracers have had their eleven draws, replaces y and
        // life. At height 700 the new y lies within 210 of 350, and life falls somewhere inside
        // the ttl from the first pass.
        for (SwirlModel::P& p : want) {
            // The draws are named one by one because C++ leaves the order of evaluating the
            // operands of + open, and the rounding of the sum can depend on that order.
            const double ra = r.next(), rb = r.next(), rc = r.next();
            p.y = 0.5 * 700 + 700 * (ra + rb + rc - 1.5) * 0.2;
            p.life = r.next() * p.ttl;
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            const SwirlModel::P &got = m->ps[i], &w = want[i];
            ASSERT_EQ(got.x, w.x) << i;
            ASSERT_EQ(got.y, w.y) << i;
            ASSERT_EQ(got.life, w.life) << i;
            ASSERT_EQ(got.ttl, w.ttl) << i;
            ASSERT_EQ(got.k, w.k) << i;
            ASSERT_EQ(got.v, w.v) << i;
        }
        EXPECT_EQ(m->rng.s, r.s);
    }
    // The vortex throws draws away first: 11 x (round(W x H x density / 10000) + 120, at most 1500).
    struct Case {
        double w, h, density;
        int discarded;
    };
    // The first view gives 4536 + 120, cut to 1500, hence 16500 draws. The second gives 24 + 120 =
    // 144, hence 1584.
    for (const Case& c : {Case{1440, 900, 35, 16500}, Case{300, 200, 4, 1584}}) {
        const auto m = built<VortexModel>(c.w, c.h, c.density);
        StyleMaths::RNG r(7);
        for (int i = 0; i < c.discarded; ++i)
            r.next();
        // Seven draws a particle, in this order: ttl has to come before life, which is a share of
        // it.
        for (const VortexModel::P& p : m->ps) {
            ASSERT_EQ(p.k, r.next());
            ASSERT_EQ(p.sp, 0.1 + r.next());
            ASSERT_EQ(p.sz, 2 + 10 * r.next());
            ASSERT_EQ(p.ttl, 100 + 500 * r.next());
            ASSERT_EQ(p.x, c.w * r.next());
            ASSERT_EQ(p.y, c.h * r.next());
            ASSERT_EQ(p.life, p.ttl * r.next());
            // The starting velocity takes no draws: it has length 6 and points from the particle
            // to the centre of the view.
            const double a0 = std::atan2(c.h / 2 - p.y, c.w / 2 - p.x);
            ASSERT_EQ(p.vx, 6 * std::cos(a0));
            ASSERT_EQ(p.vy, 6 * std::sin(a0));
        }
        EXPECT_EQ(m->rng.s, r.s) << c.discarded;
    }
}

TEST(BoardStyles, CatalogueBindingAndFrameShape)
{
    const ShaderUniforms u = colours(kColours);
    struct Case {
        const char* id;
        float kind;
    };
    for (const Case& c : {Case{"flow", 5}, Case{"swirl", 5}, Case{"coalesce", 7}}) {
        auto m = NativeStyle::find(c.id)->makeModel();
        m->build(800, 600, 30, 1);
        const FrameData f = m->frame(0.016, 0.5, u);
        // These styles hand over their particles through boardParticles alone; the other parts of
        // the frame must stay empty.
        EXPECT_TRUE(f.values.empty() && f.particles.empty() && f.count == 0 && !f.zw) << c.id;
        ASSERT_FALSE(f.boardParticles.empty()) << c.id;
        ASSERT_EQ(f.boardParticles.size() % 3, 0u);
        for (std::size_t i = 1; i < f.boardParticles.size(); i += 3)
            ASSERT_EQ(f.boardParticles[i].w, c.kind) << c.id;
    }
    auto flow = NativeStyle::find("flow")->makeModel(), swirl = NativeStyle::find("swirl")->makeModel(),
         vortex = NativeStyle::find("coalesce")->makeModel();
    // Flow and swirl share kind 5, so the records cannot tell them apart. The type check proves
    // that each id makes its own model.
    EXPECT_NE(dynamic_cast<FlowModel*>(flow.get()), nullptr);
    EXPECT_NE(dynamic_cast<SwirlModel*>(swirl.get()), nullptr);
    EXPECT_NE(dynamic_cast<VortexModel*>(vortex.get()), nullptr);
}

TEST(BoardStyles, BoardFade)
{
    struct Case {
        double speed, dt;
        float flow, swirl;
    };
    // The expected products keep their factors in a fixed order, as the results are compared
    // exactly. With speed 4 and dt 0.1 the flow product would be 1.5 and the swirl one 1.0, so
    // both caps take hold.
    const Case cases[] = {
        {1, 0, 0, 0},
        {1, 1.0 / 60, float(1.0 * 0.06 * (1.0 / 60) * 1000 * 0.0625), float(1.0 / 60 * 0.16 * 1000 * 0.0625)},
        {0.1, 0.016, float(0.3 * 0.06 * 0.016 * 1000 * 0.0625), 0.16f}, // flow fades at speed 0.3 at least
        {2.5, 0.016, float(2.5 * 0.06 * 0.016 * 1000 * 0.0625), 0.16f}, // swirl ignores the speed
        {4, 0.1, 0.3f, 0.5f},                                            // both caps
    };
    const ShaderUniforms u = colours(kColours);
    for (const Case& c : cases) {
        auto flow = built<FlowModel>(400, 300, 10);
        auto swirl = built<SwirlModel>(400, 300, 10);
        auto vortex = built<VortexModel>(400, 300, 10);
        // Speed is set after the build, as frame() reads it each time.
        flow->speed = swirl->speed = vortex->speed = c.speed;
        EXPECT_EQ(flow->frame(c.dt, 1, u).boardFade, c.flow) << c.speed << " " << c.dt;
        EXPECT_EQ(swirl->frame(c.dt, 1, u).boardFade, c.swirl) << c.speed << " " << c.dt;
        // The vortex gives no fade whatever the speed or the time step.
        EXPECT_EQ(vortex->frame(c.dt, 1, u).boardFade, 0.0f);
    }
}

// Only dt may drive the state. The clock t jumps to 7 for the last frame, which may turn headings
// but must not shift, age or respawn a particle.
TEST(BoardStyles, NothingMovesOrAgesWithoutTime)
{
    ShaderUniforms u = colours(kColours);
    u.mouse = {200, 150}; // the pointer on, in the middle of things
    auto flow = built<FlowModel>(400, 300, 30);
    auto swirl = built<SwirlModel>(400, 300, 30);
    auto vortex = built<VortexModel>(400, 300, 30);
    flow->mouse = swirl->mouse = vortex->mouse = true;
    for (int i = 0; i < 5; ++i) { // into the thick of it first
        flow->frame(0.05, 0.05 * i, u);
        swirl->frame(0.05, 0.05 * i, u);
        vortex->frame(0.05, 0.05 * i, u);
    }
    // Copies, because frame() changes the particles in place.
    const auto fps = flow->ps;
    const auto sps = swirl->ps;
    const auto vps = vortex->ps;
    const FrameData ff = flow->frame(0, 7, u), sf = swirl->frame(0, 7, u);
    vortex->frame(0, 7, u);
    for (std::size_t i = 0; i < fps.size(); ++i) {
        ASSERT_EQ(flow->ps[i].x, fps[i].x);
        ASSERT_EQ(flow->ps[i].y, fps[i].y);
        ASSERT_EQ(flow->ps[i].life, fps[i].life);
        const Particle p = particle(ff, i);
        // With no time the segment shrinks to a point: its start and end are the same.
        ASSERT_TRUE(p.p1.x == p.p1.z && p.p1.y == p.p1.w);
    }
    for (std::size_t i = 0; i < sps.size(); ++i) {
        ASSERT_EQ(swirl->ps[i].x, sps[i].x);
        ASSERT_EQ(swirl->ps[i].y, sps[i].y);
        ASSERT_EQ(swirl->ps[i].life, sps[i].life);
        const Particle p = particle(sf, i);
        ASSERT_TRUE(p.p1.x == p.p1.z && p.p1.y == p.p1.w);
    }
    for (std::size_t i = 0; i < vps.size(); ++i) {
        ASSERT_EQ(vortex->ps[i].x, vps[i].x);
        ASSERT_EQ(vortex->ps[i].y, vps[i].y);
        // Velocity is state as well: its easing rate is proportional to dt, so it must hold still
        // too.
        ASSERT_EQ(vortex->ps[i].vx, vps[i].vx);
        ASSERT_EQ(vortex->ps[i].vy, vps[i].vy);
        ASSERT_EQ(vortex->ps[i].life, vps[i].life);
    }
}

// ---------------------------------------------------------------- flow

TEST(FlowModel, ColourStepIsTheQuarterOfTheSine)
{
    // Gives steps 0 to 3. At z = 0 the sum is 2, at -pi / 2 it is 0, and at pi / 2 it reaches 4,
    // which the minimum brings back to 3.
    const auto direct = [](double z) { return int(std::min(std::floor(2 * (std::sin(z) + 1)), 3.0)); };
    std::vector<double> zs;
    // Around every place where the step changes, on several turns, down to the last bit.
    for (double turn : {-3.0, 0.0, 1.0, 15.0}) {
        // The step changes where the sine passes -0.5, 0 or 0.5, which is at these six angles of a
        // turn.
        for (double e : {0.0, pi / 6, 5 * pi / 6, pi, -pi / 6, -5 * pi / 6}) {
            const double z = turn * 2 * pi + e;
            for (double off : {0.0, 1e-15, 1e-12, 1e-9, 2e-9, 1e-6, 0.1})
                for (double s : {-1.0, 1.0})
                    zs.push_back(z + s * off);
            // On turn 15, z is about 94, where neighbouring doubles lie some 1.4e-14 apart, so an
            // offset of 1e-15 is lost. nextafter still reaches the closest value on either side.
            zs.push_back(std::nextafter(z, 1e9));
            zs.push_back(std::nextafter(z, -1e9));
        }
    }
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> any(-150, 150);
    for (int i = 0; i < 200000; ++i)
        zs.push_back(any(gen));
    // The peak and the trough of the sine, then arguments far beyond the random range.
    for (double z : {pi / 2, -pi / 2, 1e5, -2e5, 1e300})
        zs.push_back(z);
    for (double z : zs)
        ASSERT_EQ(FlowModel::colourStep(z), direct(z)) << std::hexfloat << z;
    // Tested apart from the list, as the direct formula would convert a NaN to int, which is
    // undefined in C++.
    EXPECT_EQ(FlowModel::colourStep(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The tracers are put in after the build, so the expected path starts from known places and needs
// no draws.
TEST(FlowModel, TracerFollowsTheFieldAndDrawsItsSegment)
{
    FlowModel m;
    m.seed = 19;
    m.speed = 1.5;
    m.build(800, 600, 10, 1.25);
    m.ps = {{100.5, 200.25, 3}, {640, 17, 1}, {5, 590, 4}, {333, 444, 0.5}};
    ShaderUniforms u = colours(kColours);
    u.mouse = {110, 210}; // ignored: the reaction is off
    const double dt = 0.02, t = 3.7;
    const FrameData f = m.frame(dt, t, u);
    ASSERT_EQ(f.boardParticles.size(), 12u);

    const auto o = StyleMaths::offsets(19);
    const double kf = 0.004 / 1.25;
    // Step 0 is pure c2 and step 3 pure c1. The check below confirms that mixing by 1 gives c1 to
    // the last bit, so the two ways of writing the end agree.
    const Float4 ramp[4] = {u.c2, mixc(u.c2, u.c1, 1.0f / 3), mixc(u.c2, u.c1, 2.0f / 3), u.c1};
    EXPECT_EQ(ramp[3], mixc(u.c2, u.c1, 1.0f));
    const FlowModel::P start[] = {{100.5, 200.25, 3}, {640, 17, 1}, {5, 590, 4}, {333, 444, 0.5}};
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = start[i].x, y = start[i].y;
        // Three waves add up to at most 3 either way, so the heading stays within 1.8 pi of zero.
        // The scale passed to build, 1.25, divides the wave number and so widens the pattern.
        const double ang = (std::sin(o[0] + kf * x + 0.1 * t) + std::cos(o[1] + 1.3 * kf * y - 0.08 * t) +
                            std::sin(o[2] + 0.5 * kf * (x + y))) * pi * 0.6;
        // 0.02 s at speed 1.5 gives a step of 1.8 points.
        const double step = dt * 1.5 * 60;
        const double nx = x + step * std::cos(ang), ny = y + step * std::sin(ang);
        const int c = int(std::min(std::floor(2 * (std::sin(o[4] + 1.7 * ang) + 1)), 3.0));
        const Particle p = particle(f, i);
        EXPECT_EQ(p.p1, lanes(x, y, nx, ny)) << i;
        EXPECT_EQ(p.p2, withKind(ramp[c], 5)) << i;
        // The uniforms hold floats that are widened to double, and double(0.8f) is not the same
        // number as 0.8. The width here is 0.9 x 0.7 = 0.63, above the floor of 0.5.
        EXPECT_EQ(p.p3, lanes(0.6 * double(0.8f), std::max(0.9 * double(0.7f), 0.5), 0, 0));
        EXPECT_EQ(m.ps[i].x, nx);
        EXPECT_EQ(m.ps[i].y, ny);
        // A flow tracer's life counts down in plain seconds; the speed does not hasten it.
        EXPECT_EQ(m.ps[i].life, start[i].life - dt);
    }
    // A thin brush is never thinner than half a point.
    u.size1 = 0.25f;
    // Entry 2 is the third record of the first tracer. 0.9 x 0.25 = 0.225 is raised to 0.5.
    EXPECT_EQ(m.frame(dt, t, u).boardParticles[2].y, 0.5f);
}

TEST(FlowModel, PointerStirsAWhirl)
{
    struct Case {
        bool flag;
        float px, py; // pointer, relative to the tracer at (400, 300)
        bool whirl;
    };
    // The offsets are added to (400, 300), so -1399 puts the pointer at x = -999.
    const Case cases[] = {
        {true, 42, -56, true},       // d = 70
        {true, 139, 0, true},        // just inside
        {true, 140, 0, false},       // the ring ends at 140
        {true, 1, 0, false},         // d = 1: too close to have a direction
        {false, 42, -56, false},     // reaction off
        {true, -1399, -56, false},   // x -999: no pointer on this screen
    };
    for (const Case& c : cases) {
        FlowModel m;
        m.mouse = c.flag;
        m.build(800, 600, 4, 1);
        m.ps = {{400, 300, 3}};
        ShaderUniforms u = colours(kColours);
        u.mouse = {400 + c.px, 300 + c.py};
        const FrameData f = m.frame(0.016, 2, u);
        const auto o = StyleMaths::offsets(7);
        const double ang = (std::sin(o[0] + 0.004 * 400 + 0.1 * 2) + std::cos(o[1] + 1.3 * 0.004 * 300 - 0.08 * 2) +
                            std::sin(o[2] + 0.5 * 0.004 * 700)) * pi * 0.6;
        double vx = std::cos(ang), vy = std::sin(ang);
        // The push is at right angles to the line from the pointer and fades to nothing at 140. In
        // the first case dx = -42, dy = 56 and d = 70, so w = 1 and the velocity gains (-0.8,
        // -0.6).
        if (c.whirl) {
            const double dx = 400 - double(u.mouse.x), dy = 300 - double(u.mouse.y);
            const double d = std::sqrt(dx * dx + dy * dy);
            const double w = 2 * (1 - d / 140);
            vx -= dy / d * w;
            vy += dx / d * w;
        }
        const double step = 0.016 * 60;
        EXPECT_EQ(particle(f, 0).p1, lanes(400, 300, 400 + step * vx, 300 + step * vy)) << c.px << "," << c.py;
    }
}

TEST(FlowModel, LastStepIsDrawnThenTheTracerRespawns)
{
    FlowModel m;
    m.build(800, 600, 4, 1);
    const double dt = 0.016;
    // A step is at most 0.96 points here, so none of the outside tracers can get back within the
    // margin before the test for respawning.
    m.ps = {
        {-60, 300, 3},  // left of the view by more than 5 points
        {860, 300, 3},  // right
        {400, -60, 3},  // above
        {400, 660, 3},  // below
        {400, 300, 0.01}, // out of life
        {400, 300, 3},  // carries on
    };
    const auto start = m.ps;
    // A copy taken after set-up and before the frame, so it replays just the respawn draws.
    StyleMaths::RNG r = m.rng;
    const FrameData f = m.frame(dt, 1, colours(kColours));
    for (std::size_t i = 0; i < 5; ++i) {
        // The record keeps the place the tracer came from, although the tracer itself has already
        // been moved elsewhere.
        EXPECT_EQ(particle(f, i).p1.x, float(start[i].x)) << i;
        EXPECT_EQ(particle(f, i).p1.y, float(start[i].y)) << i;
        EXPECT_EQ(m.ps[i].x, 800 * r.next()) << i;
        EXPECT_EQ(m.ps[i].y, 600 * r.next()) << i;
        // A reborn flow tracer lives 2 to 6 seconds, unlike the 0 to 5 given at set-up.
        EXPECT_EQ(m.ps[i].life, 2 + 4 * r.next()) << i;
    }
    EXPECT_EQ(m.ps[5].life, 3 - dt);
    EXPECT_EQ(float(m.ps[5].x), particle(f, 5).p1.z);
    // Five respawns of three draws each; the sixth tracer takes none.
    EXPECT_EQ(m.rng.s, r.s);

    // The margin itself is still inside: with dt 0 a tracer standing on it stays.
    m.ps = {{-5, -5, 1}, {805, 605, 1}};
    m.frame(0, 1, colours(kColours));
    EXPECT_EQ(m.ps[0].x, -5);
    EXPECT_EQ(m.ps[1].y, 605);
    EXPECT_EQ(m.rng.s, r.s);
}

TEST(FlowModel, OffsetsComeFromTheSeedOfTheFirstFrame)
{
    FlowModel a, b;
    a.seed = b.seed = 5;
    a.build(500, 400, 4, 1);
    b.build(500, 400, 4, 1);
    // The first frame of a and b fixes their offsets while the seed is still 5. With dt 0 nothing
    // moves.
    const ShaderUniforms u = colours(kColours);
    a.frame(0, 1, u);
    b.frame(0, 1, u);
    b.seed = 99; // too late: the offsets are kept
    b.build(500, 400, 4, 1);
    a.seed = 99;
    a.build(500, 400, 4, 1);
    // c has its first frame under seed 99. The three models now hold the same tracers, so a
    // difference in the records can come only from the offsets.
    FlowModel c;
    c.seed = 99;
    c.build(500, 400, 4, 1);
    const FrameData fa = a.frame(0.02, 2, u), fb = b.frame(0.02, 2, u), fc = c.frame(0.02, 2, u);
    EXPECT_EQ(fa.boardParticles, fb.boardParticles);
    EXPECT_NE(fc.boardParticles, fb.boardParticles); // same tracers, other offsets
}

// ---------------------------------------------------------------- swirl

TEST(SwirlModel, TracerTakesOneOfEightHeadings)
{
    struct Case {
        bool flag;
        float px, py; // pointer, relative to the tracer at (300, 250)
        double bend;
    };
    const Case cases[] = {
        {false, 0, 0, 0},
        {true, 36, 48, 1.5 * (1 - 60.0 / 120)}, // d = 60
        {true, 120, 0, 0},                       // the reach ends at 120
        {true, 0, -1, 0},                        // d = 1
        {true, -1399, 0, 0},                     // x -999: no pointer on this screen
    };
    for (const Case& c : cases) {
        SwirlModel m;
        m.seed = 3;
        m.mouse = c.flag;
        m.speed = 0.7;
        m.build(600, 500, 4, 0.8);
        // The fields are x, y, life, ttl, k and v.
        m.ps = {{300, 250, 1, 2.5, 0.3, 1.1}};
        ShaderUniforms u = colours(kColours);
        u.mouse = {300 + c.px, 250 + c.py};
        const double dt = 0.03, t = 12.5;
        const FrameData f = m.frame(dt, t, u);

        const auto o = StyleMaths::offsets(3);
        const double kf = 0.0022 / 0.8;
        // Time is added to the y argument alone, so the field drifts along y while the tracer's
        // own position stays out of it.
        const double fv = StyleMaths::field(kf * 300, 0.04 * t + kf * 250, o);
        // The remainder picks a multiple of an eighth of a turn. C++ lets it be negative: n = -3
        // gives -3 pi / 4, the same direction as 5 pi / 4.
        const long n = long(std::round(24 * fv));
        const double ang = 2 * fv + double(n % 8) * pi / 4 + c.bend;
        // Swirl life counts up and is scaled by speed, where flow counts down without it.
        const double life = 1 + dt * 0.7;
        // Opacity rises from zero, peaks at half the lifetime and falls again. The cap at 1 keeps
        // the sine from turning negative on a tracer's last, overlong step.
        const double env = std::sin(std::min(life / 2.5, 1.0) * pi);
        const double step = dt * (26 * 1.1 + 22) * 0.7;
        const double nx = 300 + step * std::cos(ang), ny = 250 + step * std::sin(ang);
        const Particle p = particle(f, 0);
        EXPECT_EQ(p.p1, lanes(300, 250, nx, ny)) << c.px << "," << c.py;
        EXPECT_EQ(p.p2, withKind(mixc(u.c2, u.c1, 0.3f), 5));
        EXPECT_EQ(p.p3, lanes(0.9 * env * double(0.8f), (2.2 * 0.3 + 1) * double(0.7f), 0, 0));
        EXPECT_EQ(m.ps[0].x, nx);
        EXPECT_EQ(m.ps[0].life, life);
    }
}

// A respawn takes five draws: x, three for y, then ttl. Life restarts at 0 without a draw, and k
// and v are kept, so the tracer's colour, width and pace stay its own.
TEST(SwirlModel, RespawnsInTheBandKeepingKeyAndSpeed)
{
    SwirlModel m;
    m.build(600, 500, 4, 1);
    const double dt = 0.02;
    m.ps = {
        {300, 250, 2.49, 2.5, 0.3, 1.1}, // lives past its lifetime
        {-30, 250, 1, 2.5, 0.4, 0.9},    // outside by more than 10 points
        {300, 530, 1, 2.5, 0.5, 0.7},
        {300, 250, 1, 2.5, 0.6, 0.8},    // carries on
    };
    StyleMaths::RNG r = m.rng;
    const FrameData f = m.frame(dt, 1, colours(kColours));
    const double keys[] = {0.3, 0.4, 0.5};
    const double speeds[] = {1.1, 0.9, 0.7};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.ps[i].x, 600 * r.next()) << i;
        const double ra = r.next(), rb = r.next(), rc = r.next();
        EXPECT_EQ(m.ps[i].y, 0.5 * 500 + 500 * (ra + rb + rc - 1.5) * 0.2) << i;
        EXPECT_EQ(m.ps[i].ttl, 1.5 + 1.5 * r.next()) << i;
        EXPECT_EQ(m.ps[i].life, 0) << i;
        EXPECT_EQ(m.ps[i].k, keys[i]);
        EXPECT_EQ(m.ps[i].v, speeds[i]);
    }
    EXPECT_EQ(m.rng.s, r.s);
    // sin(pi) in double is a tiny positive number, not 0, so the expected value is computed
    // instead of written as zero.
    EXPECT_EQ(particle(f, 0).p3.x, float(0.9 * std::sin(1.0 * pi) * double(0.8f))); // faded out at the end
    EXPECT_EQ(m.ps[3].life, 1 + dt);
}

TEST(SwirlModel, TracersStartWithinTheBand)
{
    for (double h : {900.0, 333.0}) {
        SwirlModel m;
        m.mouse = true;
        m.build(1440, h, 50, 1);
        for (const SwirlModel::P& p : m.ps)
            ASSERT_LE(std::fabs(p.y - 0.5 * h), 0.3 * h);
        // Reborn tracers too, once respawns have happened.
        ShaderUniforms u = colours(kColours);
        u.mouse = {700, float(h / 2)};
        std::size_t reborn = 0;
        for (int i = 0; i < 120; ++i) {
            m.frame(0.1, 0.07 * i, u);
            for (const SwirlModel::P& p : m.ps) {
                // A life of exactly 0 marks a tracer reborn in this very frame, since the others
                // have just aged. Older ones are not checked: they may have drifted out of the
                // band.
                if (p.life == 0) {
                    ++reborn;
                    ASSERT_LE(std::fabs(p.y - 0.5 * h), 0.3 * h);
                }
            }
        }
        // Without this the inner check could pass by never running. 12 seconds are simulated and
        // no lifetime exceeds 3.
        EXPECT_GT(reborn, 100u);
    }
}

// ---------------------------------------------------------------- vortex

TEST(VortexModel, ParticleCirclesTheCentreAndStampsItself)
{
    struct Case {
        bool flag;
        float mx, my;
        double cx, cy;
    };
    // The centre moves a quarter of the way to the pointer. In the last case it lands on (400,
    // 245).
    const Case cases[] = {
        {false, 100, 80, 500, 300},               // reaction off: the screen centre
        {true, -9999, -9999, 500, 300},           // no pointer on this screen
        {true, 500, 300, 500, 300},               // pointer at the centre: no shift
        {true, 100, 80, 500 + (100.0 - 500) * 0.25, 300 + (80.0 - 300) * 0.25},
    };
    for (const Case& c : cases) {
        VortexModel m;
        m.mouse = c.flag;
        m.speed = 1.3;
        m.build(1000, 600, 4, 1);
        // The fields are x, y, vx, vy, life, k, sp, sz and ttl.
        m.ps = {{200, 150, 1.5, -2, 40, 0.3, 0.7, 5, 300}};
        ShaderUniforms u = colours(kColours);
        u.mouse = {c.mx, c.my};
        const double dt = 0.025;
        const FrameData f = m.frame(dt, 99, u);

        const double sf = std::min(std::max(600.0 / 700, 0.6), 1.0);
        // Time is counted in frames of 16.67 ms; 0.025 s is about 1.5 of them. Life grows by this
        // count and ignores speed, which only lengthens the step.
        const double fr = dt * 1000 / 16.67;
        // About 0.075 here. The cap at 1 keeps a long frame from carrying the velocity past its
        // target.
        const double rate = std::min(0.05 * fr, 1.0);
        // The added angle is three quarters of pi, 135 degrees from the direction of the centre,
        // so the target velocity, of length 2, runs partly around the centre and partly away from
        // it.
        const double ang = std::atan2(c.cy - 150, c.cx - 200) + 2.356194490192345;
        const double vx = 1.5 + rate * (2 * std::cos(ang) - 1.5);
        const double vy = -2 + rate * (2 * std::sin(ang) - -2);
        const double life = 40 + fr;
        const double step = fr * (0.5 + 0.5 * sf) * 0.7 * 1.3;
        const double nx = 200 + step * vx, ny = 150 + step * vy;
        // A triangle over the lifetime: 0 at birth, 1 at half of ttl, 0 at the end. With life near
        // 41.5 of 300 it gives about 0.28.
        const double tri = std::fabs(std::fmod(life + 150, 300) - 150) / 150;
        const Particle p = particle(f, 0);
        EXPECT_EQ(p.p1, lanes(nx, ny, 5 * double(0.7f) * sf, std::min(tri * double(0.8f), 1.0))) << c.mx;
        EXPECT_EQ(p.p2, withKind(hueMix(u.c1, u.c2, 0.3f), 7));
        EXPECT_EQ(p.p3, lanes(ang, 1, 0, 0)) << c.mx;
        const VortexModel::P& q = m.ps[0];
        EXPECT_TRUE(q.x == nx && q.y == ny && q.vx == vx && q.vy == vy && q.life == life);
    }
}

// The pointer is on and would shift the circling centre, but a reborn particle still heads for
// (500, 300), the middle of the view.
TEST(VortexModel, RespawnAimsAtTheScreenCentre)
{
    VortexModel m;
    m.mouse = true;
    m.build(1000, 600, 4, 1);
    // The first passes its ttl of 300 in this frame, as 299.5 + 1.2 = 300.7. The second is far
    // from its 120 and lives on.
    m.ps = {{200, 150, 1, 1, 299.5, 0.3, 0.7, 5, 300}, {700, 450, 1, 1, 10, 0.6, 0.2, 8, 120}};
    ShaderUniforms u = colours(kColours);
    u.mouse = {900, 100};
    StyleMaths::RNG r = m.rng;
    const FrameData f = m.frame(0.02, 0, u);
    const double x = 1000 * r.next(), y = 600 * r.next();
    const double a0 = std::atan2(300 - y, 500 - x);
    const VortexModel::P& q = m.ps[0];
    EXPECT_TRUE(q.x == x && q.y == y && q.life == 0);
    EXPECT_EQ(q.vx, 6 * std::cos(a0));
    EXPECT_EQ(q.vy, 6 * std::sin(a0));
    // Only position, velocity and life start afresh. Keeping k also keeps a colour cached for this
    // index valid.
    EXPECT_TRUE(q.k == 0.3 && q.sp == 0.7 && q.sz == 5 && q.ttl == 300);
    EXPECT_EQ(m.rng.s, r.s);
    EXPECT_NE(particle(f, 0).p1.x, float(x)); // the stamp is where it ended, not where it is reborn
    EXPECT_EQ(m.ps[1].life, 10 + 0.02 * 1000 / 16.67);
}

TEST(VortexModel, ColourCacheFollowsTheExactColours)
{
    auto m = built<VortexModel>(700, 500, 20);
    ShaderUniforms u = colours(kColours);
    m->frame(0.016, 0, u);
    ASSERT_EQ(m->cols.size(), m->ps.size());
    for (std::size_t i = 0; i < m->ps.size(); ++i)
        ASSERT_EQ(m->cols[i], hueMix(u.c1, u.c2, float(m->ps[i].k)));
    // The key is the eight lanes of c1 and then c2 for which the colours were last mixed.
    EXPECT_EQ(m->colKey, (std::array<float, 8>{1, 0.5f, 0.25f, 1, 0.1f, 0.2f, 0.9f, 1}));

    // The same colours: the cache is used as it stands (a marked entry survives).
    const Float4 mark{0.125f, 0.25f, 0.375f, 1};
    m->cols[2] = mark;
    const FrameData same = m->frame(0.016, 0, u);
    EXPECT_EQ(same.boardParticles[3 * 2 + 1], withKind(mark, 7));

    // Any lane of either colour, by the smallest step, alpha included: rebuilt at once.
    for (int lane = 0; lane < 8; ++lane) {
        ShaderUniforms v = u;
        float* f = lane < 4 ? &v.c1.x : &v.c2.x;
        // One float step up; the target 2 lies above all the lanes, so the ones at 1 change as
        // well.
        f[lane % 4] = std::nextafter(f[lane % 4], 2.0f);
        // The mark is set again each time, so a cache that was not rebuilt would show it.
        m->cols[2] = mark;
        const FrameData g = m->frame(0.016, 0, v);
        EXPECT_EQ(g.boardParticles[3 * 2 + 1], withKind(hueMix(v.c1, v.c2, float(m->ps[2].k)), 7)) << lane;
        m->frame(0.016, 0, u); // and back
    }

    // Another particle count: rebuilt for the new list.
    m->ps.resize(3);
    // Index 2 exists in both the old list and the new one of 3, so only a rebuild can replace the
    // mark.
    m->cols[2] = mark;
    m->frame(0.016, 0, u);
    ASSERT_EQ(m->cols.size(), 3u);
    EXPECT_EQ(m->cols[2], hueMix(u.c1, u.c2, float(m->ps[2].k)));
    // And a fresh set-up empties it.
    m->build(700, 500, 20, 1);
    EXPECT_TRUE(m->cols.empty());
}
