#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/pictures/glyph_atlas.h"
#include "engine/style_maths.h"
#include "engine/styles/rain.h"
#include "support/style_fixture.h"
#include "picture_device.h"

using namespace glimfen;
using glimfen::testing::built;
using glimfen::testing::colours;

namespace {

// One column, head at row `headRow` of 16-point cells, on a 1440 x 900 view.
std::unique_ptr<RainModel> oneColumn(double headY)
{
    auto m = built<RainModel>(1440, 900, 100, {.spacing = 16});
    m->cols.resize(1);
    m->cols[0].x = 200;
    m->cols[0].y = headY;
    m->cols[0].v = 1;
    for (int i = 0; i < RainModel::kCycle; ++i)
        m->cols[0].chars[std::size_t(i)] = i % 22;
    return m;
}

// The sums below are worked out for these (a bright head not yet saturated at 1).
const glimfen::testing::Colours kColours{{0.2f, 0.9f, 0.4f, 1}, {0.1f, 0.3f, 0.2f, 1}, 0.7f, 1};

} // namespace

TEST(Rain, SeedSevenSlotsAndFirstColumn)
{
    auto m = built<RainModel>(1440, 900, 42, {.spacing = 16});
    // Slot 0 draws about 0.899 (empty), slot 1 about 0.427 (filled), slot 2 is empty.
    StyleMaths::RNG r(7);
    EXPECT_NEAR(r.next(), 0.899, 1e-3);
    EXPECT_NEAR(r.next(), 0.427, 1e-3);
    ASSERT_FALSE(m->cols.empty());
    const RainModel::Col& c = m->cols[0];
    EXPECT_EQ(c.x, 24); // slot 1 of 16-point columns
    EXPECT_EQ((std::vector<int>(c.chars.begin(), c.chars.begin() + 5)), (std::vector<int>{12, 12, 7, 0, 8}));
    EXPECT_NEAR(c.y, 829.279, 1e-3);
    EXPECT_NEAR(c.v, 0.6816, 1e-4);
    ASSERT_GE(m->cols.size(), 2u);
    EXPECT_GT(m->cols[1].x, 40); // slot 2 stayed empty
    for (const auto& col : m->cols) {
        EXPECT_EQ(std::fmod(col.x - 8, 16), 0) << col.x;
        EXPECT_GE(col.y, -450);
        EXPECT_LT(col.y, 900);
        EXPECT_GE(col.v, 0.6);
        EXPECT_LT(col.v, 1.5);
    }
}

TEST(Rain, SlotsByDensityAndSpacing)
{
    struct Case {
        double w, density, spacing;
        std::size_t cols;
        double firstX;
    };
    const Case cases[] = {
        {1440, 80, 16, 90, 8},   // every slot filled from 80 up
        {1440, 250, 16, 90, 8},
        {100, 100, 4, 13, 4},    // spacing below 8 behaves as 8: ceil(100 / 8)
        {100, 100, 8, 13, 4},
        {1441, 100, 16, 91, 8},  // a partial column on the right counts
    };
    for (const Case& c : cases) {
        auto m = built<RainModel>(c.w, 900, c.density, {.spacing = c.spacing});
        ASSERT_EQ(m->cols.size(), c.cols) << c.w << " " << c.spacing;
        EXPECT_EQ(m->cols[0].x, c.firstX);
        EXPECT_EQ(m->cols[1].x - m->cols[0].x, 2 * c.firstX);
    }
    // Density 0 keeps a slot only when its draw is at most 0.2.
    auto m = built<RainModel>(1440, 900, 0, {.seed = 12345, .spacing = 16});
    StyleMaths::RNG r(12345);
    std::size_t expected = 0;
    for (int i = 0; i < 90; ++i) {
        if (20 < 100 * r.next())
            continue;
        ++expected;
        for (int k = 0; k < 42; ++k)
            r.next();
    }
    EXPECT_EQ(m->cols.size(), expected);
    EXPECT_EQ(m->rng.s, r.s); // the model carries on from the set-up's generator
}

TEST(Rain, TrailLengthAlphasAndGlyphs)
{
    auto m = oneColumn(16 * 30 + 3); // head in row 30
    const ShaderUniforms u = colours(kColours);
    const FrameData f = m->frame(0, 0, u);
    ASSERT_EQ(f.particles.size(), 22u * 3); // 22 cells at scale 1
    EXPECT_TRUE(f.values.empty());
    EXPECT_EQ(f.count, 0);
    EXPECT_TRUE(f.boardParticles.empty());
    EXPECT_FALSE(f.zw.has_value());
    const Float4 head = f.particles[0];
    EXPECT_EQ(head.x, 200);
    EXPECT_EQ(head.y, 8 + 16 * 30);
    EXPECT_EQ(head.z, float(std::max(16 * 0.9 * double(u.size1), 6.0)));
    EXPECT_EQ(head.w, float(std::min(0.7f * 1.2, 1.0)));
    const Float4 headColour = f.particles[1];
    EXPECT_EQ(headColour.x, u.c1.x + (1 - u.c1.x) * 0.3f);
    EXPECT_EQ(headColour.w, 6); // kind: textured glyph
    EXPECT_EQ(f.particles[2], (Float4{30 % 22, 22, 0, 0}));
    for (int k = 1; k < 22; ++k) {
        const Float4& p1 = f.particles[std::size_t(3 * k)];
        EXPECT_EQ(p1.y, float(8 + 16 * (30 - k)));
        const double fall = 1 - k / 22.0;
        EXPECT_EQ(p1.w, float(1.0 * (fall * fall) * double(u.bright))) << k;
        EXPECT_EQ(f.particles[std::size_t(3 * k + 1)], (Float4{u.c2.x, u.c2.y, u.c2.z, 6}));
        EXPECT_EQ(f.particles[std::size_t(3 * k + 2)].x, float((30 - k) % 22));
    }
    EXPECT_NEAR(f.particles[3 * 21].w, (1.0 / 22) * (1.0 / 22) * 0.7, 1e-7);

    // A brighter screen saturates the head at 1; a larger scale lengthens the trail.
    ShaderUniforms bright = u;
    bright.bright = 2;
    EXPECT_EQ(oneColumn(16 * 30 + 3)->frame(0, 0, bright).particles[0].w, 1);
    auto longer = oneColumn(16 * 40 + 3);
    longer->scale = 1.5;
    EXPECT_EQ(longer->frame(0, 0, u).particles.size(), 29u * 3); // round(14 x 1.5 + 8)
}

TEST(Rain, CellsAboveStopAndCellsBelowAreSkipped)
{
    const ShaderUniforms u = colours(kColours);
    // Head in row 0: the cell of row -1 (y = -8) is still drawn, with chars[39]; row -2
    // (y = -24) lies above -cw and ends the column.
    auto top = oneColumn(5);
    const FrameData f = top->frame(0, 0, u);
    ASSERT_EQ(f.particles.size(), 2u * 3);
    EXPECT_EQ(f.particles[3].y, -8);
    EXPECT_EQ(f.particles[5].x, float(39 % 22)); // chars[39]
    // A head far below the screen still shows the part of its trail that is on screen.
    auto low = oneColumn(900 + 16 * 10);
    const FrameData g = low->frame(0, 0, u);
    ASSERT_FALSE(g.particles.empty());
    EXPECT_LE(g.particles[0].y, 900 + 16);
    const std::size_t cells = g.particles.size() / 3;
    EXPECT_EQ(cells, 22u - 10u); // rows 66 ... 57 are below H + cw
    EXPECT_EQ(g.particles[0].y, float(8 + 16 * 56));
    EXPECT_GT(g.particles[3].w, 0);
}

TEST(Rain, FallRespawnAndGlyphChangeDraws)
{
    ShaderUniforms u = colours(kColours);
    // dt 0: nothing moves, no glyph changes, yet the change test still draws once a column.
    auto m = oneColumn(400);
    const auto chars = m->cols[0].chars;
    StyleMaths::RNG r = m->rng;
    m->frame(0, 0, u);
    EXPECT_EQ(m->cols[0].y, 400);
    EXPECT_EQ(m->cols[0].chars, chars);
    r.next();
    EXPECT_EQ(m->rng.s, r.s);

    // Falls 6 x v cells a second at speed 1, times the speed.
    m->speed = 0.5;
    m->frame(0.1, 0, u);
    EXPECT_EQ(m->cols[0].y, 400 + 0.1 * 0.5 * 6 * 16 * 1);

    // The head respawns only when the whole trail (22 cells of 16) is below 900.
    auto edge = oneColumn(900 + 16 * 22);
    edge->speed = 0;
    r = edge->rng;
    edge->frame(0.05, 0, u);
    r.next();
    EXPECT_EQ(edge->rng.s, r.s) << "no respawn draws at exactly the edge";
    EXPECT_EQ(edge->cols[0].y, 900 + 16 * 22);
    edge->cols[0].y += 0.001;
    r = edge->rng;
    edge->frame(0.05, 0, u);
    const double r1 = r.next();
    const double r2 = r.next();
    EXPECT_EQ(edge->cols[0].y, -0.5 * 900 * r1);
    EXPECT_EQ(edge->cols[0].v, 0.6 + 0.9 * r2);

    // At 60 fps about one frame in ten changes a glyph of a column; beyond 1/60 s it stays 10 %.
    for (double dt : {1.0 / 60, 0.1}) {
        auto many = built<RainModel>(1440, 900, 100, {.spacing = 16});
        many->speed = 0;
        int changes = 0;
        for (int i = 0; i < 200; ++i) {
            std::vector<std::array<int, 40>> before;
            for (const auto& c : many->cols)
                before.push_back(c.chars);
            many->frame(dt, 0, u);
            for (std::size_t c = 0; c < before.size(); ++c)
                changes += before[c] != many->cols[c].chars;
        }
        const double rate = changes / (200.0 * double(many->cols.size()));
        EXPECT_NEAR(rate, 0.1 * (1 - 1.0 / 22), 0.015) << dt; // a change may keep the glyph
    }
}

TEST(Rain, PointerLightsNearbyColumnsOnly)
{
    ShaderUniforms u = colours(kColours);
    u.mouse = {260, 450}; // 60 points to the right of the column at x = 200
    auto on = oneColumn(16 * 30);
    on->mouse = true;
    const FrameData f = on->frame(0, 0, u);
    const double mb = 1 - 60.0 / 120;
    const float mix = float(0.6 * mb);
    EXPECT_EQ(f.particles[4], (Float4{u.c2.x + (u.c1.x - u.c2.x) * mix, u.c2.y + (u.c1.y - u.c2.y) * mix,
                                      u.c2.z + (u.c1.z - u.c2.z) * mix, 6}));
    const double fall = 1 - 1 / 22.0;
    EXPECT_EQ(f.particles[3].w, float((1 + 0.8 * mb) * (fall * fall) * double(u.bright)));
    // The head is not lit.
    EXPECT_EQ(f.particles[0].w, float(std::min(double(u.bright) * 1.2, 1.0)));

    // Off, away (y at or below -999 even with x near), or farther than 120 points: plain c2.
    struct Case {
        bool mouse;
        Float2 at;
    };
    for (const Case& c : {Case{false, {200, 450}}, Case{true, {200, -999}}, Case{true, {320, 450}}}) {
        auto m = oneColumn(16 * 30);
        m->mouse = c.mouse;
        u.mouse = c.at;
        const FrameData g = m->frame(0, 0, u);
        EXPECT_EQ(g.particles[4], (Float4{u.c2.x, u.c2.y, u.c2.z, 6})) << c.at.x << "," << c.at.y;
        EXPECT_EQ(g.particles[3].w, float(1.0 * (fall * fall) * double(u.bright)));
    }
}

TEST(Rain, AtlasTextureThroughTheDevice)
{
    auto m = built<RainModel>(1440, 900, 60, {.spacing = 16});
    const ShaderUniforms u;
    EXPECT_EQ(m->texture(nullptr, u), nullptr);
    glimfen::testing::PictureDevice device;
    const auto tex = m->texture(&device, u);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 1408);
    EXPECT_EQ(tex->height(), 64);
    ASSERT_EQ(device.pictures.size(), 1u);
    ShaderUniforms other;
    other.c1 = {1, 0, 0, 1};
    other.bright = 0.2f;
    other.pxPerPt = {2, 2};
    m->texture(&device, other); // the same atlas whatever the colours and scale
    ASSERT_EQ(device.pictures.size(), 2u);
    EXPECT_TRUE(device.pictures[0] == device.pictures[1]);
    device.fail = true;
    EXPECT_EQ(m->texture(&device, u), nullptr);
}

TEST(GlyphAtlas, EveryGlyphInkedInsideItsCellUprightAndWhite)
{
    const Image a = pictures::paintGlyphAtlas(RainModel::glyphs);
    ASSERT_EQ(a.width, 1408);
    ASSERT_EQ(a.height, 64);
    ASSERT_EQ(a.rgba.size(), 1408u * 64 * 4);
    EXPECT_TRUE(a == pictures::paintGlyphAtlas(RainModel::glyphs)) << "the atlas is the same twice";
    auto at = [&](int x, int y) { return &a.rgba[(std::size_t(y) * 1408 + std::size_t(x)) * 4]; };
    for (int g = 0; g < 22; ++g) {
        int minX = 64, maxX = -1, minY = 64, maxY = -1;
        long ink = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint8_t* p = at(64 * g + x, y);
                // White, premultiplied: every colour lane equals alpha.
                ASSERT_EQ(p[0], p[3]);
                ASSERT_EQ(p[1], p[3]);
                ASSERT_EQ(p[2], p[3]);
                if (p[3] == 0)
                    continue;
                ink += p[3];
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        ASSERT_GT(ink, 255 * 20) << "glyph " << g;
        // Nothing touches the cell's border (no ink spills into the next cell) ...
        EXPECT_GT(minX, 0) << g;
        EXPECT_LT(maxX, 63) << g;
        EXPECT_GT(minY, 0) << g;
        EXPECT_LT(maxY, 63) << g;
        // ... and the glyph sits about in the middle of it.
        EXPECT_NEAR((minX + maxX) / 2.0, 31.5, 6) << g;
        EXPECT_NEAR((minY + maxY) / 2.0, 31.5, 10) << g;
        if (g < 16) {
            // Digits and capitals stand about 0.73 em tall: some 36 pixels at 49.92 pixels
            // to the em (one point per pixel; at 96 dpi they would be near 49).
            EXPECT_GT(maxY - minY, 30) << g;
            EXPECT_LT(maxY - minY, 44) << g;
        }
    }
    // Upright: the "7" (glyph 7) has its bar at the top, the ":" (glyph 20) two dots.
    auto rowInk = [&](int g, int y) {
        int n = 0;
        for (int x = 0; x < 64; ++x)
            n += at(64 * g + x, y)[3] > 128;
        return n;
    };
    int top = 64, bottom = -1;
    for (int y = 0; y < 64; ++y)
        if (rowInk(7, y) > 0) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(rowInk(7, top + 1), 3 * rowInk(7, bottom - 1));
}
