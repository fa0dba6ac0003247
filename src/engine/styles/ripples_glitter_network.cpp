#include "engine/styles/ripples_glitter_network.h"

#include <algorithm>
#include <cmath>
#include "engine/styles/style_helpers.h"

namespace glimfen {

namespace {

using styles::clamp;
using styles::countOf;
using styles::pointerOn;

constexpr std::size_t kMaxDrops = 120;


// Glitter and network push what lies less than 120 points from the pointer. hypot(dx, dy)
// is never below |dx| or |dy| by more than a rounding error, so anything 121 points away
// on either axis is out of reach: skipping the hypot there changes no result.
bool nearPointer(double dx, double dy)
{
    return std::abs(dx) < 121 && std::abs(dy) < 121;
}

} // namespace

void RipplesModel::setUp()
{
    // Six drops whatever the size and amount; their start ages spread the first rings.
    StyleMaths::RNG r(seed);
    std::vector<Drop> made;
    made.reserve(kMaxDrops + 1);
    for (int i = 0; i < 6; ++i) {
        Drop d{};
        d.x = W * r.next();
        d.y = H * r.next();
        d.age = 3 * r.next();
        d.life = 4 + 2 * r.next();
        d.k = r.next();
        made.push_back(d);
    }
    drops = std::move(made);
    rng = r;
}

FrameData RipplesModel::frame(double dt, double, const ShaderUniforms& u)
{
    // Random drops come at density / 35 + 0.15 per second at speed 1; the fraction
    // carries over to later frames.
    counter += dt * speed * (density / 35 + 0.15);
    // Only the newest drops are kept, so a backlog larger than that (a speed far beyond
    // any reader's range, set on the model directly) makes one full set and is dropped;
    // a counter that is not a number starts again from nothing. Within the settings'
    // ranges the counter stays below 20.
    if (std::isnan(counter))
        counter = 0;
    counter = clamp(counter, -1, double(kMaxDrops + 1));
    while (counter > 1) {
        counter -= 1;
        Drop d{};
        d.x = W * rng.next();
        d.y = H * rng.next();
        d.age = 0;
        d.life = 3 + 3 * rng.next();
        d.k = rng.next();
        drops.push_back(d);
    }
    if (pointerOn(mouse, u)) {
        const double mx = u.mouse.x, my = u.mouse.y;
        if (std::hypot(mx - lastMouseX, my - lastMouseY) > 40) {
            lastMouseX = mx;
            lastMouseY = my;
            drops.push_back({mx, my, 0, 2.5, 1});
        }
    }
    for (Drop& d : drops)
        d.age += dt * speed;
    std::erase_if(drops, [](const Drop& d) { return d.age >= d.life; });
    if (drops.size() > kMaxDrops)
        drops.erase(drops.begin(), drops.end() - std::ptrdiff_t(kMaxDrops));

    FrameData f;
    f.values.reserve(drops.size() * 2);
    for (const Drop& d : drops) {
        f.values.push_back({float(d.x), float(d.y), float(d.age), float(d.life)});
        // A pointer drop starts at full c1; every ring drifts towards c2 as it ages.
        const double v = 0.3 + 0.7 * d.k * (1 - d.age / d.life);
        const Float4 c = mixc(u.c2, u.c1, float(v));
        f.values.push_back({c.x, c.y, c.z, 0});
    }
    f.count = int(drops.size());
    f.zw = Float2{float(scale * std::max(std::min(W, H) / 600, 0.6)), 0};
    return f;
}

void GlitterModel::setUp()
{
    const int count = int(countOf(std::min(std::round(density * W * H / 9000) + 60, 1400.0)));
    StyleMaths::RNG r(seed);
    std::vector<P> made;
    made.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        P p{};
        p.z = std::pow(r.next(), 1.6); // drawn first; biased towards far
        p.x = W * r.next();
        p.y = H * r.next();
        p.ph = 6.28 * r.next();
        p.tw = 1.5 + 4 * r.next();
        p.sw = 6.28 * r.next();
        made.push_back(p);
    }
    ps = std::move(made);
    rng = r;
}

FrameData GlitterModel::frame(double dt, double t, const ShaderUniforms& u)
{
    const double sf = std::max(std::min(W, H) / 700, 0.4);
    const bool mouseOn = pointerOn(mouse, u);
    const double mx = u.mouse.x, my = u.mouse.y;
    const double bright = u.bright, size1 = u.size1;

    FrameData f;
    f.particles.reserve(ps.size() * 9); // at most three particles per mote
    for (P& p : ps) {
        double y = p.y - dt * speed * sf * (110 * p.z + 18);
        // Sway follows t, which already carries the speed.
        double x = p.x + std::sin(0.6 * t + p.sw) * 0.15 * (p.z + 1) * dt * 60;
        if (mouseOn && nearPointer(x - mx, y - my)) {
            // A fixed push per frame, on x only.
            const double d = std::hypot(x - mx, y - my);
            if (1 < d && d < 120)
                x += 3 * (x - mx) / d * (1 - d / 120);
        }
        const double m = (70 * p.z + 6) * scale;
        if (y < -m) { // back in below the bottom edge, y drawn first
            y = H + m * rng.next();
            x = W * rng.next();
        }
        p.x = x;
        p.y = y;

        const double tw01 = 0.55 + 0.45 * std::sin(p.ph + p.tw * t);
        const double hf = clamp(y / H, 0, 1) * 0.75;
        const Float4 col = mixc(u.c1, u.c2, float(hf));
        const double a = (0.7 * p.z + 0.18) * tw01 * bright;
        const double s2 = (1.6 * p.z + 0.4) * size1;
        const float fx = float(x), fy = float(y);
        if (p.z > 0.86)
            addParticle(f.particles, {fx, fy, float(1.6 * ((p.z - 0.86) * 10 / 0.14 + 4) * size1), float(0.55 * a)},
                        col, 1, {});
        addParticle(f.particles, {fx, fy, float(m), float(a)}, col, 4, {float(s2), 0, 0, 0});
        addParticle(f.particles, {fx, fy, float(0.9 * s2 + 0.3), float(std::min(1.3 * a, 1.0))},
                    mixc(col, white4, 0.5f), 0, {});
    }
    return f;
}

void NetworkModel::setUp()
{
    const int count = int(countOf(std::min(std::round(density * W * H / 350000) + 12, 260.0)));
    StyleMaths::RNG r(seed);
    std::vector<N> made;
    made.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        N n{};
        n.x = W * r.next();
        n.y = H * r.next();
        n.vx = (r.next() - 0.5) * 30;
        n.vy = (r.next() - 0.5) * 30;
        made.push_back(n);
    }
    ns = std::move(made);
}

FrameData NetworkModel::frame(double dt, double, const ShaderUniforms& u)
{
    const double L = 6 * spacing; // link distance
    const bool mouseOn = pointerOn(mouse, u);
    const double mx = u.mouse.x, my = u.mouse.y;
    for (N& n : ns) {
        n.x = std::fmod(n.x + dt * speed * n.vx + W, W);
        n.y = std::fmod(n.y + dt * speed * n.vy + H, H);
        if (mouseOn && nearPointer(n.x - mx, n.y - my)) {
            // 1.2 points per 1/60 s away from the pointer, whatever the speed; the result
            // may sit just outside the screen until the next frame's wrap.
            const double d = std::hypot(n.x - mx, n.y - my);
            if (1 < d && d < 120) {
                n.x += (n.x - mx) / d * 1.2 * dt * 60;
                n.y += (n.y - my) / d * 1.2 * dt * 60;
            }
        }
    }

    const double bright = u.bright;
    const float width = float(std::max(double(u.size1) * 0.8, 0.5));
    FrameData f;
    f.particles.reserve(ns.size() * 3);
    const std::size_t count = ns.size();
    // Every pair, measured straight (never across a wrapped edge); the axis tests
    // reject most pairs before the square root.
    for (std::size_t i = 0; i < count; ++i) {
        const N& a = ns[i];
        for (std::size_t j = i + 1; j < count; ++j) {
            const N& b = ns[j];
            const double dx = a.x - b.x, dy = a.y - b.y;
            if (!(std::abs(dx) < L) || !(std::abs(dy) < L))
                continue;
            const double dist = std::sqrt(dx * dx + dy * dy);
            if (!(dist < L))
                continue;
            addParticle(f.particles, {float(a.x), float(a.y), float(b.x), float(b.y)}, u.c2, 5,
                        {float((1 - dist / L) * bright * 0.8), width, 0, 0});
        }
    }
    for (const N& n : ns)
        addParticle(f.particles, {float(n.x), float(n.y), float(double(u.size1) + 1.5), u.bright}, u.c1, 0, {});
    return f;
}

} // namespace glimfen
