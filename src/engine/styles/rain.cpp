#include "engine/styles/rain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/pictures/glyph_atlas.h"
#include "engine/styles/style_helpers.h"

namespace glimfen {

// Expressions keep the order in which they are written: the frames are compared bit for
// bit with a reference, so neither the grouping nor the precision may change.

void RainModel::setUp()
{
    const double cw = std::max(spacing, 8.0);
    const double ncol = std::ceil(W / cw);
    cols.clear();
    StyleMaths::RNG r(seed);
    for (double i = 0; i < ncol; ++i) {
        // A slot is filled with probability (density + 20) / 100.
        if (density + 20 < 100 * r.next())
            continue;
        Col c;
        for (int& g : c.chars)
            g = int(r.next() * 22);
        c.y = H * 1.5 * r.next() - 0.5 * H;
        c.v = 0.6 + 0.9 * r.next();
        c.x = cw / 2 + cw * i;
        cols.push_back(c);
    }
    rng = r;
}

FrameData RainModel::frame(double dt, double, const ShaderUniforms& u)
{
    const double cw = std::max(spacing, 8.0);
    const double L = std::round(14 * scale + 8);
    const double gs = std::max(cw * 0.9 * double(u.size1), 6.0);
    const Float4 hc{u.c1.x + (white4.x - u.c1.x) * 0.3f, u.c1.y + (white4.y - u.c1.y) * 0.3f,
                    u.c1.z + (white4.z - u.c1.z) * 0.3f, u.c1.w + (white4.w - u.c1.w) * 0.3f};
    const double bright = double(u.bright);
    const float ha = float(std::min(bright * 1.2, 1.0));
    const bool pointer = mouse && u.mouse.y > -999;
    const double mx = double(u.mouse.x);
    const double n = double(glyphs.size());
    const double changeChance = 0.1 * std::min(60 * dt, 1.0);
    const int cells = int(styles::countOf(L));

    FrameData f;
    f.particles.reserve(cols.size() * std::size_t(cells) * 3);
    for (Col& c : cols) {
        c.y += dt * speed * 6 * cw * c.v;
        if (c.y - cw * L > H) {
            // The whole trail is below the bottom edge: re-enter above the top.
            const double r1 = rng.next();
            const double r2 = rng.next();
            c.y = -0.5 * H * r1;
            c.v = 0.6 + 0.9 * r2;
        }
        if (rng.next() < changeChance) {
            const double r4 = rng.next();
            const double r5 = rng.next();
            c.chars[std::size_t(int(r4 * kCycle))] = int(r5 * 22);
        }

        // Only the horizontal distance to the pointer counts.
        const double mb = pointer ? std::max(0.0, 1 - std::abs(c.x - mx) / 120) : 0.0;
        const float mix = float(0.6 * mb);
        const Float4 tc{u.c2.x + (u.c1.x - u.c2.x) * mix, u.c2.y + (u.c1.y - u.c2.y) * mix,
                        u.c2.z + (u.c1.z - u.c2.z) * mix, u.c2.w + (u.c1.w - u.c2.w) * mix};
        const double boost = 1 + 0.8 * mb;

        const double hr = std::floor(c.y / cw);
        for (int k = 0; k < cells; ++k) {
            const double row = hr - k;
            const double cy = cw / 2 + cw * row;
            if (cy > H + cw)
                continue; // below the screen; the cells above may still show
            if (cy < -cw)
                break; // this cell and every later one are above the screen
            const auto cycleRow = static_cast<std::int64_t>(row) % kCycle;
            const int g = c.chars[std::size_t(cycleRow < 0 ? cycleRow + kCycle : cycleRow)];
            float alpha;
            const Float4* colour;
            if (k == 0) {
                alpha = ha;
                colour = &hc;
            } else {
                const double fall = 1 - k / L;
                alpha = float(boost * (fall * fall) * bright);
                colour = &tc;
            }
            addParticle(f.particles, {float(c.x), float(cy), float(gs), alpha}, *colour, 6,
                        {float(g), float(n), 0, 0});
        }
    }
    return f;
}

std::shared_ptr<GpuTexture> RainModel::texture(GpuDevice* device, const ShaderUniforms&)
{
    if (!device)
        return nullptr;
    const Image atlas = pictures::paintGlyphAtlas(glyphs);
    if (atlas.empty())
        return nullptr;
    return device->makeTexture(atlas);
}

} // namespace glimfen
