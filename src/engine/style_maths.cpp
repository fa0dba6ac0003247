/*
 * Seeded noise and colour mixing for the styles. Noise is built in layers: hsh() gives each
 * lattice point a fixed value, vnoise() blends the four points around a position, and field() sums
 * two scales of that, shifted by numbers from offsets(). Nothing here keeps state between calls,
 * so equal arguments give equal results. Colour mixing goes to hue, saturation and lightness and
 * back.
 */
#include "engine/style_maths.h"

#include <cmath>

namespace glimfen::StyleMaths {

double hsh(double x, double y)
{
    // The cast truncates, so -0.5 and 0.5 share a lattice point; vnoise() floors first to avoid
    // that. Going through int64 lets negative coordinates wrap in a defined way.
    const auto i = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    const auto j = static_cast<std::uint64_t>(static_cast<std::int64_t>(y));
    std::uint64_t h = (i * 0x9E3779B97F4A7C15ull) ^ (j * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    // The shift by 11 leaves 53 bits and the other operand is narrower, so dividing by 2^53 is
    // exact and stays below 1.
    return static_cast<double>((h >> 11) ^ (h >> 42)) / 9007199254740992.0;
}

double vnoise(double x, double y)
{
    const double x0 = std::floor(x), y0 = std::floor(y);
    const double x1 = x0 + 1, y1 = y0 + 1;
    const double a = hsh(x0, y0), b = hsh(x1, y0), c = hsh(x0, y1), d = hsh(x1, y1);
    const double fx = x - x0, fy = y - y0;
    // Smoothstep: 0.25 becomes 0.0625 x 2.5 = 0.15625. Its slope is 0 at both ends, so
    // neighbouring cells meet without a crease.
    const double ux = (fx * fx) * (3 - (fx + fx));
    const double uy = (fy * fy) * (3 - (fy + fy));
    // This grouping is part of the result: keep it.
    return ((a + (b - a) * ux) + (c - a) * uy) + (((d + ((a - b) - c)) * ux) * uy);
}

std::array<double, 6> offsets(std::int64_t seed)
{
    RNG r(seed + 101);
    std::array<double, 6> o{};
    for (double& v : o)
        v = r.next() * 100;
    return o;
}

double field(double x, double y, const double* o)
{
    const double first = vnoise(x + o[0], y + o[1]);
    // The second octave is 2.1 times finer and has its own offsets; the weights add up to 1, which
    // keeps the range of vnoise().
    const double second = vnoise(x * 2.1 + o[2], y * 2.1 + o[3]);
    return first * 0.65 + second * 0.35;
}

namespace {

struct Hsl {
    float h, s, l;
};

Hsl hsl(const Float4& c)
{
    const float mx = std::fmax(std::fmax(c.x, c.y), c.z);
    const float mn = std::fmin(std::fmin(c.x, c.y), c.z);
    const float l = (mx + mn) * 0.5f;
    const float d = mx - mn;
    // A grey has no hue, and going on would divide by zero.
    if (!(d > 0))
        return {0, 0, l};
    const float sat = d / (1 - std::fabs((l + l) - 1));
    float hp;
    if (c.x == mx)
        hp = std::fmod((c.y - c.z) / d, 6.0f);
    else if (c.y == mx)
        hp = (c.z - c.x) / d + 2;
    else
        hp = (c.x - c.y) / d + 4;
    float h = hp * 60;
    // A red with more blue than green lands below 0: (1, 0, 0.5) gives -30, which becomes 330.
    if (h < 0)
        h += 360;
    return {h, sat, l};
}

} // namespace

Float4 hueMix(const Float4& a, const Float4& b, float t)
{
    const Hsl p = hsl(a), q = hsl(b);
    // From hue 350 to 10 the difference is -340, corrected to +20, so the halfway hue is 0 and not
    // 180.
    float dh = q.h - p.h;
    const float ds = q.s - p.s, dl = q.l - p.l;
    if (dh > 180)
        dh -= 360;
    if (dh < -180)
        dh += 360;
    const float h = std::fmod(p.h + t * dh + 360, 360.0f);
    const float hp = h / 60;
    const float sat = p.s + t * ds;
    const float l = p.l + t * dl;
    const float C = sat * (1 - std::fabs((l + l) - 1));
    // The middle lane of the colour: at hue 90, hp is 1.5 and X is half of C.
    const float X = C * (1 - std::fabs((hp - 2 * std::trunc(hp * 0.5f)) - 1));
    float r, g, bl;
    switch (static_cast<int>(std::trunc(hp))) {
    case 0: r = C, g = X, bl = 0; break;
    case 1: r = X, g = C, bl = 0; break;
    case 2: r = 0, g = C, bl = X; break;
    case 3: r = 0, g = X, bl = C; break;
    case 4: r = X, g = 0, bl = C; break;
    default: r = C, g = 0, bl = X; break;
    }
    // Shifts the lanes so that the largest and smallest average to l.
    const float m = l + C * -0.5f;
    return {r + m, g + m, bl + m, 1};
}

} // namespace glimfen::StyleMaths
