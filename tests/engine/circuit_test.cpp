#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/pictures/circuit_board.h"
#include "engine/style_setup.h"
#include "engine/styles/circuit.h"
#include "support/style_fixture.h"
#include "picture_device.h"

using namespace glimfen;
using glimfen::testing::built;

namespace {

std::unique_ptr<CircuitModel> circuit(double w, double h, double density, double spacing = 18, std::int64_t seed = 7)
{
    return built<CircuitModel>(w, h, density, {.seed = seed, .spacing = spacing, .size = 1.1});
}

bool onGrid(double v, double G)
{
    return std::abs(v / G - std::round(v / G)) < 1e-9;
}

bool onHalfGrid(double v, double G)
{
    return v == std::round(2 * v / G) * G / 2;
}

CircuitModel::Trace trace(std::vector<CircuitModel::Vec2> pts)
{
    CircuitModel::Trace t;
    t.pts = std::move(pts);
    t.lens.push_back(0);
    for (std::size_t k = 1; k < t.pts.size(); ++k)
        t.lens.push_back(t.lens.back() + std::hypot(t.pts[k].x - t.pts[k - 1].x, t.pts[k].y - t.pts[k - 1].y));
    t.total = t.lens.back();
    return t;
}

// One L-shaped trace from (0, 0) over (100, 0) to (100, 50), no pulses yet.
std::unique_ptr<CircuitModel> oneTrace()
{
    auto m = circuit(400, 300, 10);
    m->traces = {trace({{0, 0}, {100, 0}, {100, 50}})};
    m->nodes = {{100, 50, 0, 0}, {0, 0, 0, 0}};
    m->pulses.clear();
    m->setRestartSource([] { return 0.25; });
    return m;
}

ShaderUniforms uniforms()
{
    ShaderUniforms u;
    u.c1 = {1, 0.8f, 0.5f, 1};
    u.c2 = {0.4f, 0.75f, 0.4f, 1};
    u.bg = {0.06f, 0.3f, 0.16f, 1};
    u.bright = 0.8f;
    return u;
}

} // namespace

TEST(Circuit, TracesAndChipsOnTheGrid)
{
    auto m = circuit(1440, 900, 35);
    const double G = 1.4 * 18;
    EXPECT_EQ(G, 25.2);
    ASSERT_EQ(m->traces.size(), 290u); // round(283.5) + 6
    ASSERT_EQ(m->chips.size(), 8u);
    ASSERT_EQ(m->nodes.size(), 580u);
    EXPECT_GT(m->pulses.size(), 290u * 2 / 10);
    EXPECT_LT(m->pulses.size(), 290u * 4 / 10);

    for (std::size_t t = 0; t < m->traces.size(); ++t) {
        const auto& tr = m->traces[t];
        ASSERT_GE(tr.pts.size(), 3u);
        ASSERT_LE(tr.pts.size(), 7u);
        ASSERT_EQ(tr.lens.size(), tr.pts.size());
        EXPECT_EQ(tr.lens[0], 0);
        EXPECT_EQ(tr.total, tr.lens.back());
        EXPECT_EQ(tr.glow, 0);
        // The start is a grid point at most two pitches beyond the right or bottom edge.
        EXPECT_TRUE(onGrid(tr.pts[0].x, G) && onGrid(tr.pts[0].y, G));
        EXPECT_LE(tr.pts[0].x, (std::ceil(1440 / G) + 1) * G);
        int lastAxis = -1; // 0 horizontal, 1 vertical
        for (std::size_t k = 0; k < tr.pts.size(); ++k) {
            ASSERT_TRUE(onHalfGrid(tr.pts[k].x, G) && onHalfGrid(tr.pts[k].y, G)) << t << " " << k;
            if (k == 0)
                continue;
            const double dx = tr.pts[k].x - tr.pts[k - 1].x, dy = tr.pts[k].y - tr.pts[k - 1].y;
            EXPECT_NEAR(tr.lens[k] - tr.lens[k - 1], std::hypot(dx, dy), 1e-9);
            if (dx == 0 || dy == 0) {
                // An axis segment: 1 to 5 whole pitches, turning a quarter from an axis one.
                const double steps = std::abs(dx + dy) / G;
                EXPECT_NEAR(steps, std::round(steps), 1e-9);
                EXPECT_GE(std::round(steps), 1);
                EXPECT_LE(std::round(steps), 5);
                const int axis = dx == 0 ? 1 : 0;
                EXPECT_NE(axis, lastAxis) << "straight on or back after an axis segment, trace " << t;
                lastAxis = axis;
            } else {
                // A diagonal: 0.7071 of 1 to 5 pitches on each axis, snapped to half pitches.
                EXPECT_NEAR(std::abs(dx), std::abs(dy), 1e-9);
                const double halves = std::round(2 * std::abs(dx) / G);
                EXPECT_TRUE(halves == 1 || halves == 3 || halves == 4 || halves == 6 || halves == 7) << halves;
                lastAxis = -1;
            }
        }
        // Nodes: the end pad, then the start ring.
        EXPECT_EQ(m->nodes[2 * t].x, tr.pts.back().x);
        EXPECT_EQ(m->nodes[2 * t].y, tr.pts.back().y);
        EXPECT_EQ(m->nodes[2 * t + 1].x, tr.pts.front().x);
        EXPECT_EQ(m->nodes[2 * t + 1].tr, int(t));
    }
    for (const auto& c : m->chips) {
        EXPECT_TRUE(c.w == 3 * G || c.w == 4 * G || c.w == 5 * G) << c.w;
        EXPECT_TRUE(c.h == 2 * G || c.h == 3 * G) << c.h;
        EXPECT_TRUE(onGrid(c.x, G) && onGrid(c.y, G));
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x + c.w, 1440);
        EXPECT_LE(c.y + c.h, 900);
    }
    for (const auto& p : m->pulses) {
        EXPECT_GE(p.pos, 0);
        EXPECT_LT(p.pos, m->traces[std::size_t(p.tr)].total);
        EXPECT_GE(p.v, 40);
        EXPECT_LT(p.v, 100);
    }
}

TEST(Circuit, CountsBySizeAndDensity)
{
    struct Case {
        double w, h, density;
        std::size_t traces, chips;
    };
    const Case cases[] = {
        {1440, 900, 35, 290, 8},
        {800, 600, 60, 186, 3},
        {300, 200, 10, 10, 1},   // round(3.75) + 6; less than 160 000 square points: one chip
        {2560, 1440, 0, 6, 23},  // chips do not depend on the density
    };
    for (const Case& c : cases) {
        auto m = circuit(c.w, c.h, c.density);
        EXPECT_EQ(m->traces.size(), c.traces) << c.w << "x" << c.h;
        EXPECT_EQ(m->chips.size(), c.chips) << c.w << "x" << c.h;
    }
}

TEST(Circuit, PointerGlowRisesFallsAndLightsTraces)
{
    auto m = oneTrace();
    m->mouse = true;
    m->size = 1;
    ShaderUniforms u = uniforms();
    u.mouse = {102, 47}; // near the end pad only (R = max(3 x 18, 40) = 54)
    FrameData f = m->frame(0.016, 0, u);
    const double up = 0.016 * 1000 / 150;
    EXPECT_NEAR(up, 0.1067, 1e-4);
    EXPECT_EQ(m->nodes[0].g, up);
    EXPECT_EQ(m->nodes[1].g, 0);
    EXPECT_EQ(m->traces[0].glow, up); // the brighter of the two pads
    // Two glow lines (one per segment), then the lit pad.
    ASSERT_EQ(f.particles.size(), 3u * 3);
    const double b = double(u.bright);
    EXPECT_EQ(f.particles[0], (Float4{0, 0, 100, 0}));
    EXPECT_EQ(f.particles[1], (Float4{u.c1.x, u.c1.y, u.c1.z, 5}));
    EXPECT_EQ(f.particles[2], (Float4{float(up * 0.5 * b), 1.8f, 0, 0}));
    EXPECT_EQ(f.particles[3], (Float4{100, 0, 100, 50}));
    const double rp = std::max(25.2 * 0.22 * 1, 2.0);
    EXPECT_EQ(f.particles[6], (Float4{100, 50, float(rp * (0.5 * up + 1)), float(up * b)}));
    EXPECT_EQ(f.particles[7], (Float4{u.c1.x, u.c1.y, u.c1.z, 3}));
    EXPECT_EQ(f.particles[8], (Float4{float(9 * up), 0, 0, 0}));

    // Near both pads the trace follows the brighter one.
    m->nodes[1].g = 0.5;
    m->frame(0.016, 0, u);
    EXPECT_EQ(m->traces[0].glow, 0.5 + (0.016 * 1000 / 500) * (0 - 0.5));

    // Away: 3.2 % less per frame at dt 0.016.
    u.mouse = {-9999, -9999};
    const double g = m->nodes[0].g;
    m->frame(0.016, 0, u);
    EXPECT_EQ(m->nodes[0].g, g + 0.032 * (0 - g));

    // With the reaction off the glows keep their values and nothing glows.
    m->mouse = false;
    u.mouse = {100, 50};
    const double kept = m->nodes[0].g;
    EXPECT_TRUE(m->frame(0.016, 0, u).particles.empty());
    EXPECT_EQ(m->nodes[0].g, kept);

    // Below 0.02 nothing is drawn; the first frame crosses it.
    m->mouse = true;
    m->nodes = {{100, 50, 0, 0.0199}, {0, 0, 0, 0}};
    u.mouse = {-9999, -9999};
    EXPECT_TRUE(m->frame(0, 0, u).particles.empty());
}

TEST(Circuit, FirstFrameWithThePointerAwayShowsOnlyPulses)
{
    const NativeStyle& style = *NativeStyle::find("circuit");
    NativeSettings s{style, 1, 1, 1, Palette::find("own"), false, true, 60};
    ShaderUniforms u;
    fillUniforms(u, s);
    auto m = buildModel(s, u, 1440, 900);
    auto& c = dynamic_cast<CircuitModel&>(*m);
    const FrameData f = m->frame(0, 0, u);
    for (const auto& tr : c.traces)
        ASSERT_EQ(tr.glow, 0);
    EXPECT_TRUE(f.values.empty());
    EXPECT_EQ(f.count, 0);
    EXPECT_TRUE(f.boardParticles.empty());
    EXPECT_EQ(f.boardFade, 0);
    EXPECT_FALSE(f.zw.has_value());
    ASSERT_EQ(f.particles.size(), c.pulses.size() * 3);
    for (std::size_t i = 0; i < f.particles.size(); i += 3) {
        EXPECT_EQ(f.particles[i].z, float(std::max(1.6 * 1.1, 1.5)));
        EXPECT_EQ(f.particles[i + 1].w, 3);
        EXPECT_EQ(f.particles[i + 2], (Float4{5, 0, 0, 0}));
    }
}

TEST(Circuit, PulsesRunFadeAndRestartAfterAPause)
{
    ShaderUniforms u = uniforms();
    const double b = double(u.bright);
    struct Case {
        double pos;
        float x, y, fade;
    };
    // Along (0,0) - (100,0) - (100,50), spacing 18: fading in over the first 18 points and
    // out over the last 18.
    const Case cases[] = {
        {0, 0, 0, 0},
        {9, 9, 0, 0.5f},
        {100, 100, 0, 1},  // a vertex belongs to the segment that ends there
        {120, 100, 20, 1},
        {141, 100, 41, float(9.0 / 18)},
        {150, 100, 50, 0}, // exactly at the end: not yet past it
    };
    for (const Case& c : cases) {
        auto m = oneTrace();
        m->pulses = {{0, c.pos, 50}};
        const FrameData f = m->frame(0, 0, u);
        ASSERT_EQ(f.particles.size(), 3u) << c.pos;
        EXPECT_EQ(f.particles[0].x, c.x) << c.pos;
        EXPECT_EQ(f.particles[0].y, c.y) << c.pos;
        EXPECT_EQ(f.particles[0].w, float(double(c.fade) * b)) << c.pos;
    }

    // Moves dt x v x speed; past the end it waits 3 x spacing x U points before the start.
    auto m = oneTrace();
    m->speed = 2;
    m->pulses = {{0, 145, 50}};
    m->frame(0.01, 0, u);
    EXPECT_EQ(m->pulses[0].pos, 146);
    const FrameData gone = m->frame(0.05, 0, u);
    EXPECT_EQ(m->pulses[0].pos, -3 * 18 * 0.25);
    EXPECT_TRUE(gone.particles.empty());
    m->frame(0.13, 0, u); // -13.5 + 13
    EXPECT_TRUE(m->frame(0, 0, u).particles.empty());
    m->frame(0.005, 0, u);
    EXPECT_EQ(m->pulses[0].pos, -0.5 + 0.005 * 50 * 2);
    const FrameData back = m->frame(0, 0, u);
    ASSERT_EQ(back.particles.size(), 3u);
    EXPECT_EQ(back.particles[0].x, 0);

    // A trace shorter than two spacings never shows its pulse at full brightness.
    auto shortOne = oneTrace();
    shortOne->traces = {trace({{0, 0}, {20, 0}, {30, 0}})};
    float brightest = 0;
    for (double pos = 0; pos <= 30; pos += 0.5) {
        shortOne->pulses = {{0, pos, 50}};
        brightest = std::max(brightest, shortOne->frame(0, 0, u).particles[0].w);
    }
    EXPECT_LT(brightest, float(b) * 0.9f);

    // A zero-length segment does not divide by zero.
    auto flat = oneTrace();
    flat->traces = {trace({{5, 5}, {5, 5}, {25, 5}})};
    flat->pulses = {{0, 0, 50}};
    const FrameData z = flat->frame(0, 0, u);
    EXPECT_EQ(z.particles[0].x, 5);
    EXPECT_EQ(z.particles[0].y, 5);

    // Without an injected source the pause comes from the process's random source.
    auto sys = oneTrace();
    sys->setRestartSource(nullptr);
    sys->pulses = {{0, 149, 50}};
    sys->frame(0.1, 0, u);
    EXPECT_LE(sys->pulses[0].pos, 0);
    EXPECT_GT(sys->pulses[0].pos, -3 * 18);
}

TEST(Circuit, BoardTextureAtPixelResolutionWithChipBodies)
{
    auto m = circuit(1440, 900, 35);
    ShaderUniforms u = uniforms();
    u.pxPerPt = {2, 2};
    EXPECT_EQ(m->texture(nullptr, u), nullptr);
    glimfen::testing::PictureDevice device;
    const auto tex = m->texture(&device, u);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 2880);
    EXPECT_EQ(tex->height(), 1800);
    const Image& img = device.pictures.at(0);
    auto px = [&](int x, int y) { return &img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4]; };
    auto isBody = [&](const std::uint8_t* p) {
        return p[3] == 255 && std::abs(p[0] - 255 * 0.03) <= 1 && std::abs(p[1] - 255 * 0.15) <= 1 &&
               std::abs(p[2] - 255 * 0.08) <= 1;
    };
    for (const auto& c : m->chips) {
        long body = 0, all = 0;
        for (int y = int(2 * c.y) + 4; y < int(2 * (c.y + c.h)) - 4; ++y)
            for (int x = int(2 * c.x) + 4; x < int(2 * (c.x + c.w)) - 4; ++x, ++all)
                body += isBody(px(x, y));
        EXPECT_GT(body, all / 3) << "chip at " << c.x << "," << c.y; // traces may cross it
    }
    // No body colour away from the chips.
    long stray = 0;
    for (int y = 0; y < img.height; y += 3)
        for (int x = 0; x < img.width; x += 3) {
            bool inChip = false;
            for (const auto& c : m->chips)
                inChip |= x >= 2 * c.x - 2 && x <= 2 * (c.x + c.w) + 2 && y >= 2 * c.y - 2 && y <= 2 * (c.y + c.h) + 2;
            stray += !inChip && isBody(px(x, y));
        }
    EXPECT_EQ(stray, 0);

    // Fractional sizes round; a failing device gives no texture.
    auto odd = circuit(801, 333, 20);
    u.pxPerPt = {0.5f, 0.5f};
    const auto small = odd->texture(&device, u);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width(), 401);
    EXPECT_EQ(small->height(), 167);
    device.fail = true;
    EXPECT_EQ(odd->texture(&device, u), nullptr);
}

TEST(CircuitBoard, ChipsThenTracesWithRoundCapsPadsAndRings)
{
    pictures::BoardPlan plan;
    plan.width = 120;
    plan.height = 100;
    plan.pxPerPt = 2;
    plan.pitch = 20;
    plan.size = 1;
    plan.bright = 1;
    plan.c2 = {0, 1, 0, 1};
    plan.bg = {0.4f, 0.2f, 0.6f, 1};
    plan.chips = {{20, 20, 60, 40}};
    plan.traces = {{{50, 10}, {50, 50}, {100, 50}}};
    const Image img = pictures::paintCircuitBoard(plan);
    ASSERT_EQ(img.width, 240);
    ASSERT_EQ(img.height, 200);
    // Sample the pixel covering the point (x, y).
    auto at = [&](double x, double y) {
        const std::uint8_t* p = &img.rgba[(std::size_t(y * 2) * 240 + std::size_t(x * 2)) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // The body: half the background, opaque.
    const auto body = at(30.2, 30.2);
    EXPECT_EQ(body[3], 255);
    EXPECT_NEAR(body[0], 51, 1);
    EXPECT_NEAR(body[1], 25.5, 1);
    EXPECT_NEAR(body[2], 76.5, 1);
    // A trace crossing the chip is painted over the body.
    const auto crossing = at(50, 35.2);
    EXPECT_EQ(crossing[3], 255);
    EXPECT_GT(crossing[1], 170);
    EXPECT_LT(crossing[0], 25);
    // Pins every half pitch stick out 0.4 pitch above the body, at 0.55 alpha.
    for (double x : {30.0, 40.0, 60.0, 70.0}) {
        const auto pin = at(x, 15);
        EXPECT_NEAR(pin[3], 140, 4) << x;
        EXPECT_EQ(pin[0], 0);
        EXPECT_EQ(pin[1], pin[3]);
    }
    EXPECT_EQ(at(35, 15)[3], 0); // between pins
    EXPECT_EQ(at(80.2, 15)[3], 0) << "no pin at the chip's right edge";
    // Round caps: the pin's end at y = 12 is rounded half a line width beyond it.
    EXPECT_GT(at(30, 11.6)[3], 40);
    // A solid pad at the end (radius 4.4), a ring at the start.
    const auto pad = at(101, 51);
    EXPECT_NEAR(pad[3], 230, 2);
    EXPECT_EQ(pad[1], pad[3]);
    EXPECT_EQ(at(47.6, 10.2)[3], 0) << "the start ring is hollow";
    EXPECT_GT(at(45.6, 10)[3], 100) << "the start ring";
    EXPECT_EQ(at(5, 95)[3], 0);
}
