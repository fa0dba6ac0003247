#include "engine/styles/circuit.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/pictures/circuit_board.h"
#include "engine/style_maths.h"
#include "engine/styles/style_helpers.h"

namespace glimfen {

// Expressions keep the order in which they are written: the frames are compared bit for
// bit with a reference, so neither the grouping nor the precision may change.

namespace {

// Step directions: the four axes, then the four diagonals.
constexpr CircuitModel::Vec2 kDir[8] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

double distance(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// The process's general-purpose source: a generator seeded from the system's entropy.
CircuitModel::UniformSource systemSource()
{
    return [engine = std::mt19937_64(std::random_device{}())]() mutable {
        return double(engine() >> 11) * 0x1.0p-53; // 53 random bits: [0, 1)
    };
}

} // namespace

CircuitModel::CircuitModel()
    : restartU(systemSource())
{
}

void CircuitModel::setRestartSource(UniformSource source)
{
    restartU = source ? std::move(source) : systemSource();
}

void CircuitModel::setUp()
{
    StyleMaths::RNG r(seed);
    const double G = 1.4 * spacing;
    const double cols = std::ceil(W / G) + 2;
    const double rows = std::ceil(H / G) + 2;
    const std::size_t count = styles::countOf(std::round(density * W * H / 160000) + 6);

    // Traces: a random walk on the grid in straight and 45 degree segments, snapped to
    // the half grid; no bounds, no collisions.
    traces.clear();
    for (std::size_t i = 0; i < count; ++i) {
        Trace tr;
        const double r1 = r.next();
        const double r2 = r.next();
        const double r3 = r.next();
        Vec2 p{std::floor(r1 * cols) * G, std::floor(r2 * rows) * G};
        int dir = int(std::floor(r3 * 4));
        const int segments = int(std::floor(r.next() * 5)) + 2;
        tr.pts.reserve(std::size_t(segments) + 1);
        tr.pts.push_back(p);
        for (int s = 0; s < segments; ++s) {
            const double r5 = r.next();
            const double r6 = r.next();
            const double r7 = r.next();
            const double f = dir >= 4 ? 0.7071 : 1;
            const double len = (std::floor(r5 * 5) + 1) * G;
            const double qx = p.x + kDir[dir].x * len * f;
            const double qy = p.y + kDir[dir].y * len * f;
            p = {std::round(2 * qx / G) * G / 2, std::round(2 * qy / G) * G / 2};
            tr.pts.push_back(p);
            if (dir >= 4)
                dir = 2 * (r7 >= 0.5 ? 1 : 0) + (r6 >= 0.5 ? 1 : 0);
            else if (r6 < 0.35)
                dir = 4 + int(std::floor(r7 * 4));
            else
                dir = r7 >= 0.5 ? (dir + 3) % 4 : (dir + 1) % 4;
        }
        tr.lens.reserve(tr.pts.size());
        tr.lens.push_back(0);
        double sum = 0;
        for (std::size_t k = 1; k < tr.pts.size(); ++k) {
            sum += distance(tr.pts[k].x, tr.pts[k].y, tr.pts[k - 1].x, tr.pts[k - 1].y);
            tr.lens.push_back(sum);
        }
        tr.total = sum;
        traces.push_back(std::move(tr));
    }

    // Chips: one per 160 000 square points, at least one, on the grid inside the view.
    const double n = std::max(std::round(W * H / 160000), 1.0);
    std::vector<Chip> made;
    for (double i = 0; i < n; ++i) {
        Chip c;
        c.w = (std::floor(r.next() * 3) + 3) * G;
        c.h = (std::floor(r.next() * 2) + 2) * G;
        c.x = std::floor((W - c.w) * r.next() / G) * G;
        c.y = std::floor((H - c.h) * r.next() / G) * G;
        made.push_back(c);
    }
    chips = std::move(made);

    // Both end pads of every trace; about three traces in ten carry a pulse.
    nodes.clear();
    pulses.clear();
    nodes.reserve(traces.size() * 2);
    for (std::size_t t = 0; t < traces.size(); ++t) {
        const Trace& tr = traces[t];
        nodes.push_back({tr.pts.back().x, tr.pts.back().y, int(t), 0});
        nodes.push_back({tr.pts.front().x, tr.pts.front().y, int(t), 0});
        if (r.next() < 0.3) {
            const double pos = r.next() * tr.total;
            const double v = 40 + 60 * r.next();
            pulses.push_back({int(t), pos, v});
        }
    }
}

CircuitModel::Vec2 CircuitModel::at(const Trace& trace, double d)
{
    const auto& pts = trace.pts;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        if (d <= trace.lens[k]) {
            const double s = d - trace.lens[k - 1];
            const double m = std::max(trace.lens[k] - trace.lens[k - 1], 1e-9);
            return {pts[k - 1].x + (pts[k].x - pts[k - 1].x) * s / m, pts[k - 1].y + (pts[k].y - pts[k - 1].y) * s / m};
        }
    }
    return pts.empty() ? Vec2{} : pts.back();
}

FrameData CircuitModel::frame(double dt, double, const ShaderUniforms& u)
{
    const double b = double(u.bright);
    const double G = 1.4 * spacing;
    const Float4 c1 = u.c1;
    FrameData f;

    if (mouse) {
        // No test for an absent pointer: at (-9999, -9999) it is simply far from every pad.
        for (Trace& tr : traces)
            tr.glow = 0;
        const double R = std::max(3 * spacing, 40.0);
        const double up = std::min(dt * 1000 / 150, 1.0);   // rises over 150 ms
        const double down = std::min(dt * 1000 / 500, 1.0); // falls over 500 ms
        const double mx = double(u.mouse.x);
        const double my = double(u.mouse.y);
        std::size_t lit = 0, litSegments = 0;
        for (Node& nd : nodes) {
            const double d = distance(nd.x, nd.y, mx, my);
            if (d < R)
                nd.g += up * (1 - nd.g);
            else
                nd.g += down * (0 - nd.g);
            // A trace is as bright as the brighter of its two end pads.
            Trace& tr = traces[std::size_t(nd.tr)];
            if (nd.g > tr.glow)
                tr.glow = nd.g;
            if (nd.g >= 0.02)
                ++lit;
        }
        for (const Trace& tr : traces)
            if (tr.glow >= 0.02 && tr.pts.size() >= 2)
                litSegments += tr.pts.size() - 1;
        f.particles.reserve((litSegments + lit + pulses.size()) * 3);

        const float width = float(std::max(1.8 * size, 1.0));
        for (const Trace& tr : traces) {
            if (!(tr.glow >= 0.02) || tr.pts.size() < 2)
                continue;
            const float alpha = float(tr.glow * 0.5 * b);
            for (std::size_t k = 0; k + 1 < tr.pts.size(); ++k)
                addParticle(f.particles,
                            {float(tr.pts[k].x), float(tr.pts[k].y), float(tr.pts[k + 1].x), float(tr.pts[k + 1].y)},
                            c1, 5, {alpha, width, 0, 0});
        }
        const double rp = std::max(G * 0.22 * size, 2.0); // the pad radius of the board
        for (const Node& nd : nodes) {
            if (!(nd.g >= 0.02))
                continue;
            addParticle(f.particles, {float(nd.x), float(nd.y), float(rp * (0.5 * nd.g + 1)), float(nd.g * b)}, c1, 3,
                        {float(9 * nd.g), 0, 0, 0});
        }
    } else {
        f.particles.reserve(pulses.size() * 3);
    }

    const float pulseSize = float(std::max(1.6 * size, 1.5));
    const float pulseGlow = float(5 * b);
    for (Pulse& p : pulses) {
        const Trace& tr = traces[std::size_t(p.tr)];
        p.pos += dt * p.v * speed;
        if (p.pos > tr.total)
            p.pos = -3 * spacing * restartU(); // a pause before it starts again
        if (p.pos < 0)
            continue;
        const Vec2 pt = at(tr, p.pos);
        // Fades in over the first spacing and out over the last.
        const double fd = std::min(std::min(p.pos / spacing, (tr.total - p.pos) / spacing), 1.0);
        addParticle(f.particles, {float(pt.x), float(pt.y), pulseSize, float(fd * b)}, c1, 3, {pulseGlow, 0, 0, 0});
    }
    return f;
}

std::shared_ptr<GpuTexture> CircuitModel::texture(GpuDevice* device, const ShaderUniforms& u)
{
    if (!device)
        return nullptr;
    pictures::BoardPlan plan;
    plan.width = W;
    plan.height = H;
    plan.pxPerPt = double(u.pxPerPt.x);
    plan.pitch = 1.4 * spacing;
    plan.size = size;
    plan.bright = double(u.bright);
    plan.c2 = u.c2;
    plan.bg = u.bg;
    plan.chips.reserve(chips.size());
    for (const Chip& c : chips)
        plan.chips.push_back({c.x, c.y, c.w, c.h});
    plan.traces.reserve(traces.size());
    for (const Trace& tr : traces) {
        std::vector<pictures::BoardPoint> pts;
        pts.reserve(tr.pts.size());
        for (const Vec2& p : tr.pts)
            pts.push_back({p.x, p.y});
        plan.traces.push_back(std::move(pts));
    }
    const Image board = pictures::paintCircuitBoard(plan);
    if (board.empty())
        return nullptr;
    return device->makeTexture(board);
}

} // namespace glimfen
