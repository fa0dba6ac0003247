#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"
#include "engine/styles/fireflies_stars_snow.h"
#include "support/style_fixture.h"

using namespace glimfen;
using glimfen::testing::built;

namespace {

ShaderUniforms uniforms()
{
    ShaderUniforms u;
    u.c1 = {1, 1, 0.5f, 1};
    u.c2 = {0, 0.5f, 1, 1};
    u.bg = {0.25f, 0, 0, 1};
    return u;
}

// Records the pictures a model uploads.
class RecordingDevice : public GpuDevice {
public:
    struct Texture : GpuTexture {
        int w, h;
        Texture(int w_, int h_) : w(w_), h(h_) {}
        int width() const override { return w; }
        int height() const override { return h; }
    };
    std::vector<Image> uploads;
    bool fail = false;
    std::shared_ptr<GpuTexture> makeTexture(const Image& image) override
    {
        uploads.push_back(image);
        return fail ? nullptr : std::make_shared<Texture>(image.width, image.height);
    }
};

} // namespace

TEST(SmallLights, ElementCounts)
{
    struct Case {
        double w, h, density;
        std::size_t flies, stars, flakes;
    };
    const Case cases[] = {
        {1440, 900, 4, 8, 126, 781},       // round(2.4) + 6, round(86.4) + 40, round(740.6) + 40
        {1440, 900, 0, 6, 40, 40},
        {1440, 900, 200, 126, 900, 1500},  // star and flake caps
        {3840, 2160, 50, 36, 900, 1500},
        {300, 200, 35, 27, 75, 340},       // round(21) + 6, round(35) + 40, round(300) + 40
    };
    for (const Case& c : cases) {
        EXPECT_EQ(built<FirefliesModel>(c.w, c.h, c.density)->flies.size(), c.flies) << c.density;
        EXPECT_EQ(built<StarsModel>(c.w, c.h, c.density)->stars.size(), c.stars) << c.density;
        EXPECT_EQ(built<SnowModel>(c.w, c.h, c.density)->flakes.size(), c.flakes) << c.density;
    }

    // The catalogue tuning at the default amount on a 1440 x 900 screen.
    auto counts = [](const char* id) {
        NativeSettings s{*NativeStyle::find(id), 0.9, 0.8, 0.7, Palette::find("own"), false, false, 24};
        ShaderUniforms u;
        fillUniforms(u, s);
        auto m = buildModel(s, u, 1440, 900);
        const FrameData f = m->frame(0, 0, u);
        return std::size_t(f.count) + f.particles.size() / 3;
    };
    EXPECT_EQ(counts("fireflies"), 23u);
    EXPECT_EQ(counts("stars"), 796u);
    EXPECT_EQ(counts("snow"), 1500u);
}

TEST(SmallLights, SetUpDrawOrderAndGeneratorHandOver)
{
    // The first star of seed 7 draws 0.899 > 0.45: a far star, one draw fewer.
    auto stars = built<StarsModel>(1000, 800, 20);
    StyleMaths::RNG r(7);
    EXPECT_EQ(r.next(), 0.8990055415779352);
    const StarsModel::Star& s0 = stars->stars[0];
    EXPECT_EQ(s0.z, 0.35);
    EXPECT_EQ(s0.x, 1000 * r.next());
    EXPECT_EQ(s0.y, 800 * r.next());
    EXPECT_EQ(s0.rad, (0.35 * 0.9 + 0.35) * (r.next() * 0.7 + 0.6));
    EXPECT_EQ(s0.ph, r.next() * 6.28);
    EXPECT_EQ(s0.tw, r.next() * 2 + 0.5);
    EXPECT_EQ(s0.k, r.next());
    // Replay every draw: the model keeps the generator where set-up stopped.
    StyleMaths::RNG replay(7);
    int layers[3] = {0, 0, 0};
    for (const auto& s : stars->stars) {
        const double depth = replay.next();
        if (depth <= 0.45) {
            EXPECT_EQ(s.z, replay.next() > 0.4 ? 0.65 : 1.0);
        }
        layers[s.z == 0.35 ? 0 : s.z == 0.65 ? 1 : 2]++;
        for (int i = 0; i < 6; ++i)
            replay.next();
    }
    EXPECT_EQ(stars->rng.s, replay.s);
    EXPECT_GT(layers[0], layers[1]);
    EXPECT_GT(layers[1], layers[2]);
    EXPECT_GT(layers[2], 0);

    auto snow = built<SnowModel>(1000, 800, 20);
    StyleMaths::RNG q(7);
    EXPECT_EQ(snow->flakes[0].x, 1000 * q.next());
    EXPECT_EQ(snow->flakes[0].y, 800 * q.next());
    EXPECT_EQ(snow->flakes[0].z, std::pow(q.next(), 1.4));
    EXPECT_EQ(snow->flakes[0].ph, 6.28 * q.next());
    for (std::size_t i = 4; i < 4 * snow->flakes.size(); ++i)
        q.next();
    EXPECT_EQ(snow->rng.s, q.s);

    auto flies = built<FirefliesModel>(1000, 800, 20);
    StyleMaths::RNG p(7);
    for (int i = 0; i < 7; ++i)
        p.next();
    EXPECT_EQ(flies->flies[1].x, 1000 * p.next()); // seven draws a fly
    EXPECT_EQ(flies->flies[1].y, 800 * p.next());
}

TEST(SmallLights, FireflyRecordsByHand)
{
    FirefliesModel m;
    m.build(1400, 700, 4, 1); // sc = max(700 / 700, 0.6) = 1
    ShaderUniforms u = uniforms();
    const double halfPi = std::numbers::pi / 2;
    // Heading 0, no wobble (sin 0), step = 0.1 x (18 x 0.5 + 10) = 1.9 points; pulse off.
    m.flies = {{100, 200, 0, 0.5, 0, 4, 0.5}};
    FrameData f = m.frame(0.1, 0, u);
    ASSERT_EQ(f.count, 1);
    EXPECT_FLOAT_EQ(f.values[0].x, 101.9f);
    EXPECT_EQ(f.values[0].y, 200);
    EXPECT_FLOAT_EQ(f.values[0].z, 7.8f);  // (14 x 0.5 + 6) x 0.6
    EXPECT_FLOAT_EQ(f.values[0].w, 0.08f);
    EXPECT_EQ(f.values[1], (Float4{0, 0.5f, 1, 0})); // all c2
    // Pulse full (sin(pi/2) = 1): full size and colour c1.
    m.flies = {{100, 200, 0, 0.5, halfPi, 4, 0.5}};
    f = m.frame(0, 0, u);
    EXPECT_FLOAT_EQ(f.values[0].z, 13.0f);
    EXPECT_FLOAT_EQ(f.values[0].w, 0.98f);
    EXPECT_EQ(f.values[1], (Float4{1, 1, 0.5f, 1}));
    EXPECT_EQ(m.flies[0].x, 100); // dt 0 moves nothing
    EXPECT_EQ(m.flies[0].a, 0);
    EXPECT_TRUE(f.particles.empty() && !f.zw);

    // Wrap with a 20-point margin.
    m.flies = {{1420, -19.99, 0, 0.5, 0, 4, 0.5}, {-19.99, 300, std::numbers::pi, 0.5, 0, 4, 0.5}};
    m.frame(0.1, 0, u);
    EXPECT_EQ(m.flies[0].x, -20);
    EXPECT_EQ(m.flies[1].x, 1420);
}

TEST(SmallLights, FireflyAttractionRange)
{
    struct Case {
        double dist;
        bool mouse;
        bool pulled;
    };
    const Case cases[] = {{20, true, false},  {20.01, true, true}, {100, true, true},
                          {219.9, true, true}, {220, true, false}, {100, false, false}};
    for (const Case& c : cases) {
        FirefliesModel m;
        m.mouse = c.mouse;
        m.build(1400, 700, 4, 1);
        m.flies = {{500, 300, 0, 0.5, 0, 4, 0.5}};
        ShaderUniforms u = uniforms();
        u.mouse = {float(500 + c.dist), 300};
        m.frame(0.1, 0, u);
        // Heading 0 moves 1.9 points; the pull adds 0.6 of the step towards the pointer.
        EXPECT_DOUBLE_EQ(m.flies[0].x, c.pulled ? 500 + 1.9 + 1.14 : 500 + 1.9) << c.dist;
    }
}

TEST(SmallLights, PointerOffAtMinus999)
{
    struct Case {
        bool mouse;
        float x;
        bool on;
    };
    const Case cases[] = {{true, 700, true},    {true, -998.9f, true}, {true, -999, false},
                          {true, -9999, false}, {false, 700, false}};
    for (const Case& c : cases) {
        // The parallax target follows any pointer x above -999, even off the view.
        auto stars = built<StarsModel>(1000, 800, 10, {.mouse = c.mouse});
        ShaderUniforms u = uniforms();
        u.mouse = {c.x, 400};
        stars->frame(0.4, 0, u); // dt 0.4 s jumps to the target
        EXPECT_EQ(stars->par.x, c.on ? (double(c.x) - 500) / 1000 : 0) << c.x;
        EXPECT_EQ(stars->par.y, 0) << c.x;
        // Without the pointer the parallax eases back to (0, 0).
        u.mouse = {-9999, -9999};
        stars->frame(0.2, 0, u);
        EXPECT_EQ(stars->par.x, c.on ? (double(c.x) - 500) / 1000 * 0.5 : 0) << c.x;
    }
    // A flake 30 points right of the pointer is pushed only with the reaction on.
    for (bool mouse : {true, false}) {
        auto snow = built<SnowModel>(1000, 800, 10, {.mouse = mouse});
        ShaderUniforms u = uniforms();
        u.mouse = {700, 400};
        snow->flakes = {{730, 400, 0, 0}};
        snow->frame(0, 0, u);
        EXPECT_EQ(snow->flakes[0].x, mouse ? 730 + 2.5 * (1 - 30.0 / 110) : 730);
    }
}

TEST(SmallLights, StarParallaxDriftAndWrap)
{
    StarsModel m;
    m.mouse = true;
    m.build(1000, 800, 4, 1);
    ShaderUniforms u = uniforms();
    u.mouse = {1000, 800}; // bottom right corner: target (0.5, 0.5)
    m.stars = {{200, 300, 0.35, 2, 0, 1, 0.5}, {-3.9, 803.9, 0.35, 2, 0, 1, 0.5}};

    FrameData f = m.frame(0, 0, u); // dt 0: nothing eases, nothing drifts
    EXPECT_EQ(m.par.x, 0);
    EXPECT_EQ(m.stars[0].x, 200);
    ASSERT_TRUE(f.zw);
    // A = 0.15 x 1000 = 150: zw = (150 x (0 - 1), 150 x (0.4 - 1)) at t = 0 without parallax.
    EXPECT_FLOAT_EQ(f.zw->x, -150);
    EXPECT_FLOAT_EQ(f.zw->y, -90);

    f = m.frame(0.2, 0, u); // half-way: min(0.2 x 1000 / 400, 1) = 0.5
    EXPECT_EQ(m.par.x, 0.25);
    EXPECT_EQ(m.par.y, 0.25);
    f = m.frame(0.4, 0, u); // a full step lands on the target
    EXPECT_EQ(m.par.x, 0.5);
    EXPECT_FLOAT_EQ(f.zw->x, -150 - 22.5f); // minus 0.3 x A x scale x par
    EXPECT_FLOAT_EQ(f.zw->y, -90 - 22.5f);
    // The star is drawn shifted by 30 x par.x x z and 20 x par.y x z.
    EXPECT_FLOAT_EQ(f.particles[0].x, float(m.stars[0].x - 30 * 0.5 * 0.35));
    EXPECT_FLOAT_EQ(f.particles[0].y, float(m.stars[0].y - 20 * 0.5 * 0.35));

    // Far stars drift 18 x 0.35 + 3 = 9.3 points a second left and a quarter of that down.
    EXPECT_NEAR(m.stars[0].x, 200 - 9.3 * 0.6, 1e-9);
    // The second star left past x = -4 and y = H + 4 and came back on the other side.
    EXPECT_NEAR(m.stars[1].x, -3.9 - 9.3 * 0.2 + 1008 - 9.3 * 0.4, 1e-9);
    EXPECT_LT(m.stars[1].y, 0);
}

TEST(SmallLights, StarKinds)
{
    struct Case {
        double rad, k;
        float size1;
        float kind;
    };
    const Case cases[] = {
        {1.0, 0.99, 1, 2}, // below 1.1 points: a dot, whatever k
        {1.2, 0.99, 1, 3}, {1.2, 0.92, 1, 0}, {1.2, 0.5, 1, 0},
        {1.2, 0.99, 0.9f, 2}, // size x size1 = 1.08
    };
    for (const Case& c : cases) {
        StarsModel m;
        m.build(1000, 800, 4, 1);
        m.stars = {{10, 10, 0.35, c.rad, 0, 1, c.k}};
        ShaderUniforms u = uniforms();
        u.size1 = c.size1;
        const FrameData f = m.frame(0, 0, u);
        ASSERT_EQ(f.particles.size(), 3u);
        EXPECT_EQ(f.particles[1].w, c.kind) << c.rad << " " << c.k;
        EXPECT_EQ(f.particles[2], Float4{});
    }
}

TEST(SmallLights, SnowFallPushRespawnAndWrap)
{
    SnowModel m;
    m.mouse = true;
    m.build(1400, 700, 4, 1); // sc = 1
    ShaderUniforms u = uniforms();
    u.mouse = {300, 150};
    struct Case {
        double x, y;
        double wantX, wantY;
    };
    // dt 0: no fall, no sway; the push still applies, per frame.
    const Case pushes[] = {
        {300, 200, 300, 200 + 2.5 * (1 - 50.0 / 110) * 0.5}, // 50 points below: pushed down by half
        {300, 150, 300, 150},                                // on the pointer: not pushed
        {300, 151, 300, 151},                                // dist 1: not pushed
        {300, 260, 300, 260},                                // dist 110: not pushed
        {1408.5, 600, -8, 600},                              // wrap right to left
        {-8.5, 600, 1408, 600},
    };
    for (const Case& c : pushes) {
        m.flakes = {{c.x, c.y, 0, 0}};
        m.frame(0, 0, u);
        EXPECT_DOUBLE_EQ(m.flakes[0].x, c.wantX) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(m.flakes[0].y, c.wantY) << c.x << "," << c.y;
    }

    // Falling: 0.1 s x (55 z + 12) points; past H + 8 a flake comes back at the top, at an
    // x drawn from the model's own generator.
    u.mouse = {-9999, -9999};
    m.flakes = {{700, 707.9, 0, 0}, {700, 100, 1, 0}, {700, 707.9, 0, 0}};
    StyleMaths::RNG next = m.rng;
    const FrameData f = m.frame(0.1, 0, u);
    EXPECT_EQ(m.flakes[0].y, -8);
    EXPECT_EQ(m.flakes[0].x, 1400 * next.next());
    EXPECT_DOUBLE_EQ(m.flakes[1].y, 100 + 6.7);
    EXPECT_EQ(m.flakes[2].x, 1400 * next.next());
    EXPECT_EQ(m.rng.s, next.s);

    // Near flakes (z > 0.9) are kind 1 and 2.2 times as large.
    ASSERT_EQ(f.particles.size(), 9u);
    EXPECT_EQ(f.particles[1].w, 0);
    EXPECT_EQ(f.particles[4].w, 1);
    EXPECT_FLOAT_EQ(f.particles[3].z, 2.9f * 2.2f);
    EXPECT_FLOAT_EQ(f.particles[3].w, 0.95f);
    EXPECT_EQ(f.particles[4], (Float4{1, 1, 0.5f, 1})); // colour c1 at z = 1
    EXPECT_TRUE(f.values.empty() && f.count == 0 && !f.zw);
}

TEST(SmallLights, DtZeroMovesNothingButRecordsFollowT)
{
    ShaderUniforms u = uniforms();
    auto flies = built<FirefliesModel>(800, 600, 20);
    auto stars = built<StarsModel>(800, 600, 20);
    auto snow = built<SnowModel>(800, 600, 20);
    const auto fliesBefore = flies->flies;
    const auto starsBefore = stars->stars;
    const auto snowBefore = snow->flakes;
    const FrameData a = flies->frame(0, 1, u), b = flies->frame(0, 2, u);
    const FrameData c = stars->frame(0, 1, u), d = stars->frame(0, 2, u);
    snow->frame(0, 5, u);
    for (std::size_t i = 0; i < fliesBefore.size(); ++i)
        EXPECT_TRUE(flies->flies[i].x == fliesBefore[i].x && flies->flies[i].a == fliesBefore[i].a);
    for (std::size_t i = 0; i < starsBefore.size(); ++i)
        EXPECT_TRUE(stars->stars[i].x == starsBefore[i].x && stars->stars[i].y == starsBefore[i].y);
    for (std::size_t i = 0; i < snowBefore.size(); ++i)
        EXPECT_TRUE(snow->flakes[i].x == snowBefore[i].x && snow->flakes[i].y == snowBefore[i].y);
    EXPECT_EQ(a.count, int(fliesBefore.size()));
    EXPECT_NE(a.values, b.values); // pulse follows t
    EXPECT_EQ(c.particles.size(), 3 * starsBefore.size());
    EXPECT_NE(c.particles, d.particles); // twinkle follows t
}

TEST(SmallLights, NebulaSizeShapesAndColours)
{
    auto m = built<StarsModel>(1440, 900, 10);
    ShaderUniforms u = uniforms();
    RecordingDevice device;

    // Half resolution with a margin of 0.15 x max(W, H) on every side:
    // round((1440 + 432) / 2) x round((900 + 432) / 2).
    const auto tex = m->texture(&device, u);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 936);
    EXPECT_EQ(tex->height(), 666);
    ASSERT_EQ(device.uploads.size(), 1u);
    const Image first = device.uploads[0];
    EXPECT_EQ(first.rgba.size(), 936u * 666u * 4u);

    // The plan: 5 to 7 clouds of 26 blobs, 8 holes, all from a copy of the generator.
    const pictures::NebulaPlan plan = m->nebula(u);
    StyleMaths::RNG r = m->rng;
    EXPECT_EQ(plan.clouds.size(), std::size_t(std::floor(3 * r.next()) + 5) * 26);
    EXPECT_EQ(plan.holes.size(), 8u);
    EXPECT_EQ(plan.clouds[0].colour, u.c2);
    EXPECT_EQ(plan.clouds[26].colour, mixc(u.c2, u.c1, 0.45f));
    EXPECT_EQ(plan.clouds[52].colour, mixc(u.c2, Float4{1, 0, 0.5f, 1}, 0.3f)); // c2 rotated
    EXPECT_EQ(plan.clouds[78].colour, mixc(u.c2, u.bg, 0.3f));

    // Painted twice: the same bytes; and the model's generator did not move.
    const auto before = m->rng.s;
    m->texture(&device, u);
    EXPECT_EQ(device.uploads[1], first);
    EXPECT_EQ(m->rng.s, before);
    // Clouds were really painted, and the picture is premultiplied.
    std::size_t lit = 0;
    for (std::size_t i = 0; i < first.rgba.size(); i += 4) {
        lit += first.rgba[i + 3] > 0;
        EXPECT_LE(first.rgba[i], first.rgba[i + 3]);
    }
    EXPECT_GT(lit, first.rgba.size() / 4 / 20);

    // A new palette and brightness: same places and shapes, other colours and strength.
    ShaderUniforms v = u;
    v.c1 = {0.2f, 0.9f, 0.3f, 1};
    v.c2 = {0.9f, 0.1f, 0.1f, 1};
    v.bright = 0.5f;
    const pictures::NebulaPlan other = m->nebula(v);
    ASSERT_EQ(other.clouds.size(), plan.clouds.size());
    for (std::size_t i = 0; i < plan.clouds.size(); ++i) {
        EXPECT_EQ(other.clouds[i].x, plan.clouds[i].x);
        EXPECT_EQ(other.clouds[i].y, plan.clouds[i].y);
        EXPECT_EQ(other.clouds[i].radius, plan.clouds[i].radius);
        EXPECT_EQ(other.clouds[i].alpha, plan.clouds[i].alpha * 0.5);
    }
    m->texture(&device, v);
    EXPECT_NE(device.uploads[2], first);
}

TEST(SmallLights, NebulaWithoutDeviceOrPicture)
{
    auto m = built<StarsModel>(800, 600, 10);
    ShaderUniforms u = uniforms();
    EXPECT_FALSE(m->texture(nullptr, u));
    RecordingDevice failing;
    failing.fail = true;
    EXPECT_FALSE(m->texture(&failing, u));
    // A size no canvas can hold: nothing is painted or uploaded.
    auto huge = built<StarsModel>(1e12, 600, 0);
    RecordingDevice device;
    EXPECT_FALSE(huge->texture(&device, u));
    EXPECT_TRUE(device.uploads.empty());
    // A tiny view still gets a picture of at least one pixel.
    auto tiny = built<StarsModel>(0.5, 0.5, 4);
    const auto tex = tiny->texture(&device, u);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 1);
}
