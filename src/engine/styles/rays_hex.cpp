/*
 * Both models work in two stages. setUp() builds its lists from a generator started at the seed,
 * then stores that generator in rng, so the draws frame() makes for respawns continue the same
 * sequence; adding, dropping or reordering a draw shifts everything after it. frame() needs those
 * lists in place and packs them into values, with count as the number of entries, and for the
 * motes into particles. Shafts are worked out afresh from t and never altered, while motes and
 * pulses are stepped by dt and carry their state between frames.
 */
#include "engine/styles/rays_hex.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include "engine/styles/style_helpers.h"

namespace glimfen {

namespace {

using styles::countOf;


constexpr double pi = std::numbers::pi;

} // namespace

// ---- rays --------------------------------------------------------------------------

void RaysModel::setUp()
{
    StyleMaths::RNG r(seed);
    // A density of 50 gives round(5.56) + 4 = 10 shafts, and 80 motes further down.
    const std::size_t shafts = countOf(std::round(density / 9) + 4);
    std::vector<Ray> madeRays;
    madeRays.reserve(shafts);
    for (std::size_t i = 0; i < shafts; ++i) {
        Ray ray{};
        ray.a = r.next();
        ray.w = 0.015 + 0.045 * r.next();
        ray.ph = 6.28 * r.next();
        ray.sp = 0.3 + 0.6 * r.next();
        madeRays.push_back(ray);
    }
    // The motes continue with the same generator; their count truncates the density.
    const std::size_t count = countOf(std::trunc(density) + 30);
    std::vector<Mote> madeMotes;
    madeMotes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Mote m{};
        m.x = W * r.next();
        m.y = H * r.next();
        m.z = r.next();
        m.ph = 6.28 * r.next();
        madeMotes.push_back(m);
    }
    rays = std::move(madeRays);
    motes = std::move(madeMotes);
    rng = r;
}

FrameData RaysModel::frame(double dt, double t, const ShaderUniforms& u)
{
    FrameData f;
    f.values.reserve(rays.size());
    for (const Ray& ray : rays) {
        // The position wraps at 1: a = 0.9, sp = 0.5 and t = 10 give 1.05, so 0.05. The jump is
        // hidden because sin(pi x pos) is 0 at both ends.
        const double pos = std::fmod(ray.a + 0.03 * t * ray.sp, 1.0);
        const double s1 = std::sin(ray.ph + 0.6 * t * ray.sp);
        const double s2 = std::sin(ray.ph + 0.3 * t * ray.sp);
        const double flicker =
            std::max(0.55 + 0.45 * std::sin(ray.ph + 0.5 * t * ray.sp) * std::sin(0.23 * t + 2 * ray.ph), 0.0);
        // A shaft fades in and out as it sweeps across.
        const double strength = std::pow(std::sin(pi * pos), 1.5) * flicker * u.bright * 0.3;
        // Shafts too faint to matter are left out, so values can be shorter than rays and count
        // has to be read after the loop.
        if (strength < 0.004)
            continue;
        // The sweep runs from 0.34 pi to 0.66 pi, about 61 to 119 degrees, with a tiny wobble on
        // top.
        const double angle = pi * (0.5 + 0.32 * (pos - 0.5)) + 0.006 * s1;
        const double width = ray.w * 0.35 * scale * (0.7 + 0.3 * s2);
        f.values.push_back({float(angle), float(width), float(strength), 0});
    }
    f.count = int(f.values.size());

    f.particles.reserve(motes.size() * 3);
    const Float4 colour = u.c1;
    for (Mote& m : motes) {
        // Nearer motes rise faster: 2 to 6 points per second at speed 1.
        m.y -= dt * speed * (4 * m.z + 2);
        const double s = std::sin(0.4 * t + m.ph);
        if (m.y < -6) {
            m.y = H + 6;
            m.x = W * rng.next();
        } else {
            m.x += s * 0.12 * dt * 60;
        }
        // Sideways drift wraps to the opposite margin without a draw; only a mote leaving the top
        // takes one.
        if (m.x < -6)
            m.x = W + 6;
        else if (m.x > W + 6)
            m.x = -6;
        addParticle(f.particles,
                    {float(m.x), float(m.y), float(u.size1 * (m.z + 0.5)),
                     float(u.bright * (0.15 + 0.35 * m.z) * (0.6 + 0.4 * std::sin(1.5 * t + m.ph)))},
                    colour, 0, {});
    }
    return f;
}

// ---- hex ---------------------------------------------------------------------------

void HexModel::setUp()
{
    StyleMaths::RNG r(seed);
    const double R = spacing * 1.3;
    const double colStep = 1.5 * R;
    const double rowStep = 1.7320508075688772 * R; // sqrt(3) R
    std::vector<Centre> grid;
    // A grid needs a positive radius and a finite size; anything else would never end.
    if (R > 0 && std::isfinite(W + R) && std::isfinite(H + R)) {
        // Running sums, not c x step: the sums are what the shader's grid matches.
        double x = 0;
        // Running on to W + R takes in cells centred just past the edge. With R = 26 and W = 100
        // the columns sit at 0, 39, 78 and 117.
        for (int c = 0; x < W + R; ++c) {
            for (double y = c % 2 == 0 ? 0 : rowStep * 0.5; y < H + R; y += rowStep)
                grid.push_back({x, y});
            x += colStep;
        }
    }
    centres = std::move(grid);

    const std::size_t count = countOf(std::max(std::round(density / 6), 1.0));
    const double n = double(centres.size());
    std::vector<Pulse> made;
    made.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        Pulse p{};
        // An empty grid gives index 0, which the range check in frame() passes over.
        p.i = std::int64_t(r.next() * n);
        p.life = r.next();
        p.dur = 1.5 + 2 * r.next();
        made.push_back(p);
    }
    pulses = std::move(made);
    rng = r;
}

FrameData HexModel::frame(double dt, double, const ShaderUniforms&)
{
    const double n = double(centres.size());
    FrameData f;
    f.values.reserve(pulses.size());
    for (Pulse& p : pulses) {
        p.life += dt * speed / p.dur;
        if (p.life >= 1) { // restart at another random cell
            p.i = std::int64_t(rng.next() * n);
            p.dur = 1.5 + 2 * rng.next();
            p.life = 0;
        }
        if (p.i >= 0 && std::size_t(p.i) < centres.size()) {
            const Centre& c = centres[std::size_t(p.i)];
            // The sine is 0 at both ends of a pulse, so its move to another cell doesn't show.
            f.values.push_back({float(c.x), float(c.y), float(std::sin(pi * p.life)), 0});
        }
    }
    f.count = int(f.values.size());
    return f;
}

} // namespace glimfen
