/*
 * Runs three particle simulations that share one pattern: setUp() draws the elements from the
 * seed, and frame() moves them by dt, wraps them just outside the view and emits their records.
 * Since positions accumulate, frames must be asked for in order. Stars and snow keep the generator
 * where setUp() left it, the first to lay out a background picture, the second to place flakes
 * that start again at the top. The star background is painted once into a texture, and frame()
 * then only supplies a shifting offset for it.
 */
#include "engine/styles/fireflies_stars_snow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include "engine/styles/style_helpers.h"

namespace glimfen {

namespace {

using styles::countOf;
using styles::pointerOn;


// Pixels of an image side; 0 (no canvas) when the formula gives more than a canvas holds.
int imageSide(double pixels)
{
    // The limit is tested before the cast because converting a double outside the int range is
    // undefined. A value that is not a number fails the comparison and gives 0 too.
    return pixels <= double(std::numeric_limits<int>::max() / 8) ? int(pixels) : 0;
}

} // namespace

// ---- fireflies ---------------------------------------------------------------------

void FirefliesModel::setUp()
{
    StyleMaths::RNG r(seed);
    // Density 40 gives 24 + 6 = 30 flies.
    const std::size_t count = countOf(std::round(density * 0.6) + 6);
    std::vector<Fly> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Fly f{};
        f.x = W * r.next();
        f.y = H * r.next();
        f.a = 6.28 * r.next();
        f.sp = 0.4 + 0.8 * r.next();
        f.ph = 6.28 * r.next();
        f.per = 2 + 4 * r.next();
        f.z = r.next();
        made.push_back(f);
    }
    flies = std::move(made);
}

FrameData FirefliesModel::frame(double dt, double t, const ShaderUniforms& u)
{
    const double sc = std::max(std::min(W, H) / 700, 0.6);
    const bool on = pointerOn(mouse, u);
    const double px = u.mouse.x, py = u.mouse.y;
    FrameData f;
    f.values.reserve(flies.size() * 2);
    for (Fly& fly : flies) {
        // Only the heading is nudged, by a slow sine with its own phase per fly, so paths curve
        // gently instead of jittering.
        fly.a += dt * 0.9 * std::sin(0.7 * t + fly.ph);
        const double step = dt * speed * (18 * fly.sp + 10);
        double dx = std::cos(fly.a) * sc * step;
        double dy = 0.7 * std::sin(fly.a) * sc * step; // vertical motion flattened
        if (on) {
            const double vx = px - fly.x, vy = py - fly.y;
            const double dist = std::sqrt(vx * vx + vy * vy);
            // The lower bound avoids dividing by a zero distance and leaves flies free to wander
            // once they are near. The pull is 0.6 of a step, less than a fly's own sideways stride
            // at full heading, so it bends the path without taking it over.
            if (dist > 20 && dist < 220) {
                dx += vx / dist * sc * step * 0.6;
                dy += vy / dist * sc * step * 0.6;
            }
        }
        fly.x += dx;
        fly.y += dy;
        if (fly.x < -20)
            fly.x = W + 20;
        else if (fly.x > W + 20)
            fly.x = -20;
        if (fly.y < -20)
            fly.y = H + 20;
        else if (fly.y > H + 20)
            fly.y = -20;
        // The negative half of the sine is cut off, so a fly stays dim for half its period. Cubing
        // then narrows the flash: a sine of 0.5 leaves a glow of only 0.125.
        const double p = std::max(std::sin(fly.ph + 6.28 * t / fly.per), 0.0);
        const double g = p * p * p;
        f.values.push_back({float(fly.x), float(fly.y), float(sc * u.size1 * (14 * fly.z + 6) * (0.6 + 0.4 * g)),
                            float(u.bright * (0.08 + 0.9 * g))});
        Float4 colour = mixc(u.c2, u.c1, float(g));
        colour.w = float(g);
        f.values.push_back(colour);
    }
    f.count = int(flies.size());
    return f;
}

// ---- stars -------------------------------------------------------------------------

void StarsModel::setUp()
{
    StyleMaths::RNG r(seed);
    // Grows with the view's area up to 900. Density 40 on 1200 x 800 points gives 640 + 40 = 680
    // stars.
    const std::size_t count = countOf(std::min(std::round(density * W * H / 60000) + 40, 900.0));
    std::vector<Star> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Star s{};
        // 55 % far, 27 % middle, 18 % near; a far star takes one draw fewer.
        if (r.next() > 0.45)
            s.z = 0.35;
        else
            s.z = r.next() > 0.4 ? 0.65 : 1.0;
        s.x = W * r.next();
        s.y = H * r.next();
        s.rad = (s.z * 0.9 + 0.35) * (r.next() * 0.7 + 0.6);
        s.ph = r.next() * 6.28;
        s.tw = r.next() * 2 + 0.5;
        s.k = r.next();
        made.push_back(s);
    }
    stars = std::move(made);
    // Saved after the last star is drawn, so nebula() must run after setUp() to match the seed.
    rng = r;
}

FrameData StarsModel::frame(double dt, double t, const ShaderUniforms& u)
{
    double tx = 0, ty = 0;
    // Without a pointer the target stays at zero, so the parallax eases back to the centre instead
    // of jumping.
    if (pointerOn(mouse, u)) {
        tx = (double(u.mouse.x) - W / 2) / W;
        ty = (double(u.mouse.y) - H / 2) / H;
    }
    const double ease = std::min(dt * 1000 / 400, 1.0); // 0.4 s time constant
    par.x += (tx - par.x) * ease;
    par.y += (ty - par.y) * ease;

    FrameData f;
    f.particles.reserve(stars.size() * 3);
    for (Star& s : stars) {
        // scale is an exponent on depth here: near stars drift fastest.
        const double drift = dt * speed * (18 * std::pow(s.z, scale) + 3);
        s.x -= drift;
        // Adding the full span, rather than setting a fixed position, keeps the overshoot and so
        // the spacing between stars.
        if (s.x < -4)
            s.x += W + 8;
        s.y += drift * 0.25;
        if (s.y > H + 4)
            s.y -= H + 8;
        const double sn = std::sin(s.ph + 2 * t * s.tw);
        const double size = s.rad * u.size1;
        const float kind = size < 1.1 ? 2 : (s.k > 0.92 ? 3 : 0);
        // Parallax is added only to the emitted position. Storing it in the star would make it
        // pile up frame after frame.
        addParticle(f.particles,
                    {float(s.x - 30 * par.x * s.z * scale), float(s.y - 20 * par.y * s.z * scale), float(size),
                     float((0.35 + 0.65 * s.z) * u.bright * (0.65 + 0.35 * sn))},
                    mixc(u.c2, u.c1, float(0.4 + 0.6 * s.k)), kind, {});
    }
    // The same 0.15 of the larger side as the margin m in nebula(), so the two belong together.
    // With the pointer centred, the x offset runs from -1.5 A to -0.5 A, inside the 2 A of extra
    // width.
    const double A = 0.15 * std::max(W, H);
    f.zw = Float2{float(A * (0.5 * std::sin(0.05 * t) - 1) - 0.3 * A * scale * par.x),
                  float(A * (0.4 * std::cos(0.04 * t) - 1) - 0.3 * A * scale * par.y)};
    return f;
}

pictures::NebulaPlan StarsModel::nebula(const ShaderUniforms& u) const
{
    // Half resolution, with a margin on every side for the parallax and the slow drift.
    const double M = std::max(W, H);
    const double m = 0.15 * M;
    pictures::NebulaPlan plan;
    // For 1200 x 800 points m is 180, which gives an image of 780 x 580 pixels. The lower bound of
    // 1 covers an empty view.
    plan.width = imageSide(std::max(std::round((W + 2 * m) * 0.5), 1.0));
    plan.height = imageSide(std::max(std::round((H + 2 * m) * 0.5), 1.0));

    const Float4 c2 = u.c2;
    // The third tint rotates the channels of c2 to bring in a related but different hue. With five
    // to seven clouds the first tint is used at least twice.
    const Float4 colours[4] = {c2, mixc(c2, u.c1, 0.45f), mixc(c2, Float4{c2.z, c2.x, c2.y, 1}, 0.3f),
                               mixc(c2, u.bg, 0.3f)};
    StyleMaths::RNG r = rng; // a copy: the same nebula every time
    const int clouds = int(std::floor(3 * r.next())) + 5;
    plan.clouds.reserve(std::size_t(clouds) * 26);
    for (int i = 0; i < clouds; ++i) {
        const Float4& colour = colours[i % 4];
        // Centres start inside the visible part, past the margin; the final 0.5 converts points to
        // image pixels.
        double cx = (m + W * r.next()) * 0.5;
        double cy = (m + H * r.next()) * 0.5;
        const double R = M * (0.14 + 0.2 * r.next()) * 0.5;
        const double a = u.bright * (0.12 + 0.1 * r.next());
        double h = 6.28 * r.next();
        for (int blob = 0; blob < 26; ++blob) { // a random walk of soft blobs
            // The heading turns by at most 0.6 radians per blob, so the blobs form a winding band.
            // Steps are longer across than down, which flattens the cloud.
            h += (r.next() - 0.5) * 1.2;
            cx += R * std::cos(h) * 0.35;
            cy += R * std::sin(h) * 0.22;
            const double radius = R * (0.25 + 0.6 * r.next());
            plan.clouds.push_back({cx, cy, radius, colour, a});
        }
    }
    plan.holes.reserve(8);
    for (int i = 0; i < 8; ++i) {
        const double x = r.next() * plan.width;
        const double y = r.next() * plan.height;
        plan.holes.push_back({x, y, M * (0.05 + 0.1 * r.next()) * 0.5, Float4{0, 0, 0, 1}, 0.55});
    }
    return plan;
}

std::shared_ptr<GpuTexture> StarsModel::texture(GpuDevice* device, const ShaderUniforms& u)
{
    // Checked before painting, so no picture is made that could not be uploaded.
    if (!device)
        return nullptr;
    // Colours and brightness are painted into the image, so a change to them shows only after a
    // new texture is made.
    const Image image = pictures::paintNebula(nebula(u));
    if (image.empty())
        return nullptr;
    return device->makeTexture(image);
}

// ---- snow --------------------------------------------------------------------------

void SnowModel::setUp()
{
    StyleMaths::RNG r(seed);
    const std::size_t count = countOf(std::min(std::round(density * W * H / 7000) + 40, 1500.0));
    std::vector<Flake> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Flake f{};
        f.x = W * r.next();
        f.y = H * r.next();
        // A draw of 0.5 becomes about 0.38, so small distant flakes outnumber near ones.
        f.z = std::pow(r.next(), 1.4); // biased towards far
        f.ph = 6.28 * r.next();
        made.push_back(f);
    }
    flakes = std::move(made);
    rng = r;
}

FrameData SnowModel::frame(double dt, double t, const ShaderUniforms& u)
{
    const double sc = std::max(std::min(W, H) / 700, 0.5);
    const bool on = pointerOn(mouse, u);
    const double px = u.mouse.x, py = u.mouse.y;
    FrameData f;
    f.particles.reserve(flakes.size() * 3);
    for (Flake& fl : flakes) {
        fl.y += dt * speed * sc * (55 * fl.z + 12);
        // The sway runs on dt alone; t already runs at the settings' speed.
        fl.x += dt * 62.5 * sc * scale * (0.15 + 0.5 * fl.z) * std::sin(0.7 * t + fl.ph);
        if (on) { // points per frame, away from the pointer
            const double dx = fl.x - px, dy = fl.y - py;
            const double dist = std::hypot(dx, dy);
            if (dist > 1 && dist < 110) {
                // The push fades linearly to nothing at 110 points: at 55 points away it is 1.25
                // points. The lower bound of 1 above keeps the division by distance sound.
                const double push = 2.5 * (1 - dist / 110);
                fl.x += dx / dist * push;
                fl.y += dy / dist * push * 0.5;
            }
        }
        // Tested after the push, so a flake driven below the edge restarts in the same frame. It
        // keeps its depth and phase; only its place is new.
        if (fl.y > H + 8) {
            fl.x = W * rng.next();
            fl.y = -8;
        }
        if (fl.x < -8)
            fl.x = W + 8;
        else if (fl.x > W + 8)
            fl.x = -8;
        double size = (2.4 * fl.z + 0.5) * u.size1 * sc;
        float kind = 0;
        // About 7 % of flakes are this near. At z = 1 the size factor goes from 2.9 to 6.38, and
        // the other particle kind is chosen.
        if (fl.z > 0.9) {
            size = size * 2.2;
            kind = 1;
        }
        addParticle(f.particles, {float(fl.x), float(fl.y), float(size), float((0.7 * fl.z + 0.25) * u.bright)},
                    mixc(u.c2, u.c1, float(fl.z)), kind, {});
    }
    return f;
}

} // namespace glimfen
