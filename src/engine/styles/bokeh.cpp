/*
 * Simulates rising soft discs and emits two records for each. setUp() scatters them from the seed
 * and hands its generator on to frame(), which draws from it when a disc re-enters at the bottom.
 * Position and hover glow are carried from frame to frame, so the picture depends on the sequence
 * of dt values as well as on t.
 */
#include "engine/styles/bokeh.h"

#include <algorithm>
#include <cmath>
#include "engine/styles/style_helpers.h"

namespace glimfen {

void BokehModel::setUp()
{
    // Density 40 gives 16 discs; below about 15 the floor of 6 takes over.
    const int count = int(styles::countOf(std::max(std::round(density / 2.5), 6.0)));
    const double sc = std::max(std::min(W, H) / 600, 0.5);
    StyleMaths::RNG r(seed);
    std::vector<Disc> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Disc d{};
        d.x = W * r.next();
        d.y = H * r.next();
        // The size setting is fixed into the radius here, so frame() does not apply it again.
        d.rad = sc * (size * (46 * r.next() + 14));
        d.vx = (r.next() - 0.5) * 10;
        d.vy = -4 - 10 * r.next();
        d.ph = 6.28 * r.next();
        d.k = r.next();
        d.g = 0;
        made.push_back(d);
    }
    discs = std::move(made);
    rng = r;
}

FrameData BokehModel::frame(double dt, double t, const ShaderUniforms& u)
{
    // Glow eases in with a time constant of 0.2 s and out with 0.7 s.
    const double kIn = std::min(dt * 1000 / 200, 1.0);
    // The cap at 1 keeps a long frame from overshooting the target. At dt = 0.016 the glow closes
    // 8 % of the gap going in and about 2.3 % going out.
    const double kOut = std::min(dt * 1000 / 700, 1.0);
    const float e = float(std::min(std::max(0.95 - 0.35 * scale, 0.0), 0.85));
    const bool mouseOn = styles::pointerOn(mouse, u);
    const double px = u.mouse.x, py = u.mouse.y;

    FrameData f;
    f.values.reserve(discs.size() * 2);
    for (Disc& d : discs) {
        double x = d.x;
        double y = d.y + dt * d.vy * speed;
        if (y < -d.rad) { // left the top completely: back in below, at a new x
            y = H + d.rad;
            x = W * rng.next();
        } else {
            x += dt * d.vx * speed;
        }
        if (x < -d.rad)
            x = W + d.rad;
        else if (x > W + d.rad)
            x = -d.rad;

        double target = 0, rate = kOut;
        // Reaches 1.4 radii, so the glow starts a little before the pointer touches the disc.
        if (mouseOn && std::hypot(x - px, y - py) < d.rad * 1.4) {
            target = 1;
            rate = kIn;
        }
        d.g += rate * (target - d.g);
        d.x = x;
        d.y = y;

        const double s = std::sin(0.8 * t + d.ph);
        // The shimmer factor swings between 0.4 and 1, so it alone never puts a disc out.
        const double alpha = double(u.bright) * (0.16 + 0.18 * d.k) * (0.7 + 0.3 * s);
        f.values.push_back({float(x), float(y), float(d.rad * (1 + 0.08 * d.g)), float(alpha * (1 + 0.8 * d.g))});
        const Float4 c = mixc(u.c2, u.c1, float(d.k));
        f.values.push_back({c.x, c.y, c.z, e});
    }
    f.count = int(discs.size());
    return f;
}

} // namespace glimfen
