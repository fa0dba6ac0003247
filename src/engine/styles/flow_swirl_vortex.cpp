#include "engine/styles/flow_swirl_vortex.h"

#include <algorithm>
#include <cmath>
#include "engine/styles/style_helpers.h"

namespace glimfen {

namespace {

using styles::countOf;
using styles::pointerOn;

constexpr double pi = 3.141592653589793;


// Lanes are worked out in doubles and travel as floats.
Float4 lanes(double a, double b, double c, double d)
{
    return {float(a), float(b), float(c), float(d)};
}

} // namespace

// ---------------------------------------------------------------- flow

// min(floor(2 x (sin z + 1)), 3): which quarter of [-1, 1] sin z falls in. The step
// changes only where sin z crosses -0.5, 0 or 0.5, at z = 0, +-pi/6, +-5pi/6 and pi
// (modulo 2 pi), so the reduced angle alone decides unless it lies within a hair of one
// of those; only then is the sine taken. The answer is the same either way; the
// shortcut saves a sine per tracer and frame.
int FlowModel::colourStep(double z)
{
    const auto exact = [](double s) {
        const double band = std::floor(2 * (s + 1));
        return band >= 0 ? int(std::min(band, 3.0)) : 0;
    };
    if (!(std::fabs(z) < 1e5)) // not a number, or too far out to reduce closely enough
        return exact(std::sin(z));
    constexpr double twoPi = 2 * pi;
    // The nearest whole turn (truncating a half-shifted quotient: no library call), so
    // r lies in -pi ... pi, off by far less than the margin.
    const double q = z / twoPi;
    const double r = z - twoPi * double(static_cast<long long>(q < 0 ? q - 0.5 : q + 0.5));
    constexpr double margin = 1e-9;
    constexpr double edges[] = {-pi, -5 * pi / 6, -pi / 6, 0, pi / 6, 5 * pi / 6, pi};
    for (double e : edges)
        if (std::fabs(r - e) < margin)
            return exact(std::sin(z));
    if (r >= 0)
        return r < pi / 6 || r > 5 * pi / 6 ? 2 : 3; // sin in [0, 0.5) or [0.5, 1]
    return r < -5 * pi / 6 || r > -pi / 6 ? 1 : 0;    // sin in [-0.5, 0) or [-1, -0.5)
}

void FlowModel::setUp()
{
    StyleMaths::RNG r(seed);
    const std::size_t count = countOf(std::min(std::round(density * W * H / 25000) + 100, 2500.0));
    std::vector<P> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        P p{};
        p.x = W * r.next();
        p.y = H * r.next();
        p.life = 5 * r.next();
        made.push_back(p);
    }
    ps = std::move(made);
    rng = r;
}

FrameData FlowModel::frame(double dt, double t, const ShaderUniforms& u)
{
    if (!off)
        off = StyleMaths::offsets(seed);
    const auto& o = *off;
    // Four steps from c2 (0) to c1 (3), mixed in single precision.
    const Float4 col[4] = {mixc(u.c2, u.c1, 0.0f), mixc(u.c2, u.c1, 1.0f / 3.0f), mixc(u.c2, u.c1, 2.0f / 3.0f),
                           mixc(u.c2, u.c1, 1.0f)};
    const double kf = 0.004 / scale;
    const double step = dt * speed * 60; // one point per 1/60 s at speed 1
    const bool whirl = pointerOn(mouse, u);
    const double mx = u.mouse.x, my = u.mouse.y;
    const Float4 look = lanes(0.6 * double(u.bright), std::max(0.9 * double(u.size1), 0.5), 0, 0);
    // Loop invariants, each formed exactly as its place in the expressions below.
    const double kf13 = 1.3 * kf, kf05 = 0.5 * kf, t01 = 0.1 * t, t008 = 0.08 * t;

    FrameData f;
    f.boardParticles.reserve(ps.size() * 3);
    for (P& p : ps) {
        const double x = p.x, y = p.y;
        // The grouping is part of the result: keep it as written.
        const double ang = (std::sin(o[0] + kf * x + t01) + std::cos(o[1] + kf13 * y - t008) +
                            std::sin(o[2] + kf05 * (x + y))) * pi * 0.6;
        double vx = std::cos(ang), vy = std::sin(ang);
        if (whirl) {
            // A push at right angles to the line from the pointer, strongest near it.
            const double dx = x - mx, dy = y - my;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1 && d < 140) {
                const double w = 2 * (1 - d / 140);
                vx -= dy / d * w;
                vy += dx / d * w;
            }
        }
        const double nx = x + step * vx, ny = y + step * vy;
        const int c = colourStep(o[4] + 1.7 * ang);
        addParticle(f.boardParticles, lanes(x, y, nx, ny), col[c], 5, look);

        p.life -= dt; // real time: tracers age at the same rate at any speed
        if (p.life < 0 || nx < -5 || nx > W + 5 || ny < -5 || ny > H + 5) {
            p.x = W * rng.next();
            p.y = H * rng.next();
            p.life = 2 + 4 * rng.next();
        } else {
            p.x = nx;
            p.y = ny;
        }
    }
    f.boardFade = float(std::min(std::max(speed, 0.3) * 0.06 * dt * 1000 * 0.0625, 0.3));
    return f;
}

// ---------------------------------------------------------------- swirl

namespace {

// A height in the band around the middle line, densest at its centre, at most 0.3 x H off.
double bandY(double H, double ra, double rb, double rc)
{
    return 0.5 * H + H * (ra + rb + rc - 1.5) * 0.2;
}

} // namespace

void SwirlModel::setUp()
{
    StyleMaths::RNG r(seed);
    const std::size_t count = countOf(std::min(std::round(density * 8 * std::max(W / 1200, 0.4)) + 200, 900.0));
    std::vector<P> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        P p{};
        p.x = W * r.next();
        p.y = H * r.next();
        p.life = 6 * r.next();
        p.k = r.next();
        r.next();
        r.next();
        p.v = 0.6 + 0.8 * r.next();
        r.next();
        r.next();
        r.next();
        p.ttl = 1.5 + 1.5 * r.next();
        made.push_back(p);
    }
    // Second pass: every tracer moves into the band and starts somewhere in its life.
    for (P& p : made) {
        const double ra = r.next(), rb = r.next(), rc = r.next();
        p.y = bandY(H, ra, rb, rc);
        p.life = r.next() * p.ttl;
    }
    ps = std::move(made);
    rng = r;
}

FrameData SwirlModel::frame(double dt, double t, const ShaderUniforms& u)
{
    if (!off)
        off = StyleMaths::offsets(seed);
    const auto& o = *off;
    const double kf = 0.0022 / scale;
    const double tt = 0.04 * t;
    const bool bend = pointerOn(mouse, u);
    const double mx = u.mouse.x, my = u.mouse.y;
    const double aged = dt * speed;
    const double bright = u.bright, size1 = u.size1;

    FrameData f;
    f.boardParticles.reserve(ps.size() * 3);
    for (P& p : ps) {
        const double x = p.x, y = p.y;
        const double fv = StyleMaths::field(kf * x, tt + kf * y, o.data());
        // Eight headings (fv is never negative, so n mod 8 is 0 ... 7), bent by the field.
        const long n = long(std::round(24 * fv));
        double ang = 2 * fv + double(n % 8) * pi / 4;
        if (bend) {
            const double dx = x - mx, dy = y - my;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1 && d < 120)
                ang += 1.5 * (1 - d / 120);
        }
        p.life += aged;
        const double env = std::sin(std::min(p.life / p.ttl, 1.0) * pi); // 0 at birth and end
        const double step = dt * (26 * p.v + 22) * speed;
        const double nx = x + step * std::cos(ang), ny = y + step * std::sin(ang);
        addParticle(f.boardParticles, lanes(x, y, nx, ny), mixc(u.c2, u.c1, float(p.k)), 5,
                    lanes(0.9 * env * bright, (2.2 * p.k + 1) * size1, 0, 0));

        if (p.life > p.ttl || nx < -10 || nx > W + 10 || ny < -10 || ny > H + 10) {
            p.x = W * rng.next();
            const double ra = rng.next(), rb = rng.next(), rc = rng.next();
            p.y = bandY(H, ra, rb, rc);
            p.ttl = 1.5 + 1.5 * rng.next();
            p.life = 0;
        } else {
            p.x = nx;
            p.y = ny;
        }
    }
    f.boardFade = float(std::min(dt * 0.16 * 1000 * 0.0625, 0.5)); // 10 x dt, whatever the speed
    return f;
}

// ---------------------------------------------------------------- vortex

namespace {

// Length 6 towards the screen centre.
void aimAtCentre(VortexModel::P& p, double W, double H)
{
    const double a0 = std::atan2(H / 2 - p.y, W / 2 - p.x);
    p.vx = 6 * std::cos(a0);
    p.vy = 6 * std::sin(a0);
}

} // namespace

void VortexModel::setUp()
{
    StyleMaths::RNG r(seed);
    const double a = W * H * density;
    const std::size_t skipped = countOf(std::min(std::round(a / 10000) + 120, 1500.0));
    for (std::size_t i = 0; i < 11 * skipped; ++i)
        r.next();
    const std::size_t count = countOf(std::min(std::round(a / 88000) + 90, 1200.0));
    ps.clear();
    cols.clear();
    ps.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        P p{};
        p.k = r.next();
        p.sp = 0.1 + r.next();
        p.sz = 2 + 10 * r.next();
        p.ttl = 100 + 500 * r.next();
        p.x = W * r.next();
        p.y = H * r.next();
        p.life = p.ttl * r.next();
        aimAtCentre(p, W, H);
        ps.push_back(p);
    }
    rng = r;
}

FrameData VortexModel::frame(double dt, double, const ShaderUniforms& u)
{
    const double sf = std::min(std::max(std::min(W, H) / 700, 0.6), 1.0);

    const std::array<float, 8> key{u.c1.x, u.c1.y, u.c1.z, u.c1.w, u.c2.x, u.c2.y, u.c2.z, u.c2.w};
    bool stale = cols.size() != ps.size();
    for (std::size_t i = 0; i < 8 && !stale; ++i)
        stale = key[i] != colKey[i]; // exact: any change of a colour counts
    if (stale) {
        cols.clear();
        cols.reserve(ps.size());
        for (const P& p : ps)
            cols.push_back(hueMix(u.c1, u.c2, float(p.k)));
        colKey = key;
    }

    double cx = W / 2, cy = H / 2;
    if (pointerOn(mouse, u)) {
        // A quarter of the way towards the pointer.
        cx = W / 2 + (double(u.mouse.x) - W / 2) * 0.25;
        cy = H / 2 + (double(u.mouse.y) - H / 2) * 0.25;
    }
    const double fr = dt * 1000 / 16.67; // frame time in 1/60-second frames
    const double rate = std::min(0.05 * fr, 1.0);
    const double pace = fr * (0.5 + 0.5 * sf);
    const double size1 = u.size1, bright = u.bright;

    FrameData f;
    f.boardParticles.reserve(ps.size() * 3);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        P& p = ps[i];
        // Turned 135 degrees from the centre: the particles circle it while drifting out.
        const double ang = std::atan2(cy - p.y, cx - p.x) + 2.356194490192345;
        p.vx += rate * (2 * std::cos(ang) - p.vx);
        p.vy += rate * (2 * std::sin(ang) - p.vy);
        p.life += fr;
        const double step = pace * p.sp * speed;
        const double nx = p.x + step * p.vx, ny = p.y + step * p.vy;
        const double half = p.ttl / 2;
        const double tri = std::fabs(std::fmod(p.life + half, p.ttl) - half) / half; // 0, 1 at mid-life, 0
        addParticle(f.boardParticles, lanes(nx, ny, p.sz * size1 * sf, std::min(tri * bright, 1.0)), cols[i], 7,
                    lanes(ang, 1, 0, 0));

        if (p.life > p.ttl) {
            p.x = W * rng.next();
            p.y = H * rng.next();
            aimAtCentre(p, W, H); // the screen centre, not the pointer's
            p.life = 0;
        } else {
            p.x = nx;
            p.y = ny;
        }
    }
    f.boardFade = 0; // the catalogue clears this board every frame
    return f;
}

} // namespace glimfen
