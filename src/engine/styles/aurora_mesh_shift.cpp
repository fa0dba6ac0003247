/*
 * Draws seeded random elements in setUp() and turns them into two shader records apiece in
 * frame(), for three soft colour fields. The seed, density and view size must be in place before
 * setUp(), because it reads them once to decide how many elements there are. The first two models
 * derive their motion from t alone and ignore dt, so a frame can be repeated; the third moves its
 * elements by dt and keeps the result for the next frame. The count handed over is of elements,
 * not of records.
 */
#include "engine/styles/aurora_mesh_shift.h"

#include <algorithm>
#include <cmath>

#include "engine/style_maths.h"
#include "engine/styles/style_helpers.h"

namespace glimfen {

namespace {

using styles::clamp;
using styles::countOf;

Float4 rgbWith(const Float4& c, float w)
{
    return {c.x, c.y, c.z, w};
}

} // namespace

void AuroraModel::setUp()
{
    StyleMaths::RNG r(seed);
    // The 0.4 floor stops narrow views from thinning out, and the total is capped at 500. With
    // density 40 and W 1200 this gives 140, plus 120 makes 260 nodes.
    const double n = std::round(density * 3.5 * std::max(W / 1200, 0.4));
    const int count = int(countOf(std::min(n + 120, 500.0)));
    std::vector<Node> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Node node{};
        const double r1 = r.next();
        // One node falls at a random place inside its own slot of width W / count, so the row has
        // no large gaps and runs from left to right.
        node.x = W * ((r1 + i) / count);
        node.w = r.next() * 7 + 2;
        node.ph = r.next() * 100;
        node.k = r.next();
        made.push_back(node);
    }
    nodes = std::move(made);
}

FrameData AuroraModel::frame(double, double t, const ShaderUniforms& u)
{
    // The noise offsets are worked out on the first frame and kept, so the seed has to be set
    // before then.
    if (!off)
        off = StyleMaths::offsets(seed);
    const auto& o = *off;
    FrameData f;
    f.values.reserve(nodes.size() * 2);
    // Dividing by scale stretches the noise across the view: at scale 2 the same pattern spans
    // twice as many points. Scale must not be zero.
    const double q = 0.0018 / scale;
    for (const Node& n : nodes) {
        const double xs = q * n.x;
        const double fb = StyleMaths::field(t * 0.04 + xs, 0.5, o);
        const double a = (fb - 0.5) * 3.2;
        // The clamp keeps the base line between 0.26 and 0.78 of the height. A noise value of 0.6
        // gives a = 0.32 and a base of about 0.60.
        const double base = 0.52 + 0.26 * clamp(a, -1, 1);
        const double fl = StyleMaths::field(xs * 2.2 - t * 0.07, n.k * 0.2 + 4.2, o);
        const double fc = StyleMaths::field(t * 0.03 + xs * 1.4, 8.7, o);
        // Widens the middle of the noise range to the full colour mix: 0.38 and below gives c2,
        // 0.5 an even blend, 0.62 and above c1.
        const double m = clamp((fc - 0.38) / 0.24, 0, 1);
        const double fa = StyleMaths::field(t * 0.1 + xs * 3, n.ph * 0.01 + 13.1, o);
        f.values.push_back({float(n.x), float(n.w * double(u.size1)), float(H * base),
                            float(scale * H * (0.55 * fl + 0.1))});
        const double alpha = double(u.bright) * 0.38 * (0.3 + 0.7 * fa);
        f.values.push_back(rgbWith(mixc(u.c2, u.c1, float(m)), float(alpha)));
    }
    f.count = int(nodes.size());
    return f;
}

void MeshModel::setUp()
{
    StyleMaths::RNG r(seed);
    // Density 40 gives 2 + 3 = 5 pools, one for each colour in frame(); further pools reuse the
    // colours in order through k % 5.
    const int count = int(countOf(std::round(density / 20) + 3));
    std::vector<Pool> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Pool p{};
        p.fx = r.next() * 0.35 + 0.15;
        p.fy = r.next() * 0.35 + 0.15;
        p.ph = r.next() * 6.28;
        p.s = r.next();
        p.k = i;
        made.push_back(p);
    }
    pools = std::move(made);
}

FrameData MeshModel::frame(double, double t, const ShaderUniforms& u)
{
    const Float4 table[5] = {u.c1, u.c2, mixc(u.c1, u.c2, 0.5f), mixc(u.c1, white4, 0.25f), mixc(u.c2, u.bg, 0.35f)};
    const float a = u.bright * 0.9f;
    FrameData f;
    f.values.reserve(pools.size() * 2);
    for (const Pool& p : pools) {
        const double sx = std::sin(t * p.fx + p.ph);
        const double cy = std::cos(t * p.fy + p.ph * 1.7);
        // The factor 0.48 around 0.5 holds pool centres between 2 % and 98 % of the view, so no
        // wrapping is needed.
        f.values.push_back({float(W * (0.48 * sx + 0.5)), float(H * (0.48 * cy + 0.5)),
                            float(scale * ((0.25 * p.s + 0.45) * std::max(W, H))), a});
        f.values.push_back(rgbWith(table[p.k % 5], 0));
    }
    f.count = int(pools.size());
    return f;
}

void ShiftModel::setUp()
{
    StyleMaths::RNG r(seed);
    const int count = int(countOf(std::round(density / 5) + 8));
    std::vector<Glow> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Glow g{};
        g.x = r.next();
        g.y = r.next();
        // Centred on zero, so glows drift either way, by at most 0.015 of the view per second at
        // speed 1.
        g.vx = (r.next() - 0.5) * 0.03;
        g.vy = (r.next() - 0.5) * 0.03;
        g.rad = r.next() * 0.25 + 0.12;
        made.push_back(g);
    }
    glows = std::move(made);
}

FrameData ShiftModel::frame(double dt, double t, const ShaderUniforms& u)
{
    if (!off)
        off = StyleMaths::offsets(seed);
    const auto& o = *off;
    // A glow leaves fully off one side before it comes back on the other.
    auto wrap = [](double v) { return v < -0.2 ? 1.2 : (v > 1.2 ? -0.2 : v); };
    const float a = u.bright * 0.45f;
    const double side = std::max(W, H);
    FrameData f;
    f.values.reserve(glows.size() * 2);
    for (Glow& g : glows) {
        g.x += g.vx * speed * dt;
        g.y += g.vy * speed * dt;
        g.x = wrap(g.x);
        g.y = wrap(g.y);
        // Sampled at the glow's own place after the move, so its colour changes as it wanders as
        // well as with time.
        const double n = StyleMaths::field(t * 0.05 + 2.5 * g.x, 2.5 * g.y - t * 0.04, o);
        const double m = clamp((n - 0.2) / 0.6, 0, 1);
        f.values.push_back({float(g.x * W), float(g.y * H), float(g.rad * side * scale), a});
        f.values.push_back(rgbWith(mixc(u.c2, u.c1, float(m)), 0));
    }
    f.count = int(glows.size());
    return f;
}

} // namespace glimfen
