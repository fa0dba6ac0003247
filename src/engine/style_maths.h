#pragma once
// The maths every style draws from: a seeded generator, a lattice hash, value noise, a
// two-octave field and three colour helpers. All of it is specified to the bit, so a
// seed gives the same picture on every machine; keep the evaluation order of every
// expression as it stands (the build forbids fused multiply-add for the same reason).

#include <array>
#include <cstdint>

#include "engine/vec.h"

namespace glimfen::StyleMaths {

// xorshift32 seeded through a multiplicative hash. A plain value: copies run on their own.
struct RNG {
    std::uint32_t s = 1;

    explicit RNG(std::int64_t seed)
    {
        const auto k = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed));
        s = k == 0 ? 1u : k * 2654435761u;
    }

    // A double in (0, 1); the state advances.
    double next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<double>(s) / 4294967296.0;
    }
};

// Hash of the lattice point (trunc x, trunc y), in [0, 1).
double hsh(double x, double y);
// Smooth value noise on the unit lattice (floor, not truncation), in [0, 1).
double vnoise(double x, double y);
// The six seed offsets of a style, each in [0, 100).
std::array<double, 6> offsets(std::int64_t seed);
// Two octaves of vnoise shifted by the offsets o[0..3].
double field(double x, double y, const double* o);
inline double field(double x, double y, const std::array<double, 6>& o) { return field(x, y, o.data()); }

inline constexpr Float4 white4{1, 1, 1, 1};

// Lane by lane a + (b - a) * t in single precision, alpha included. Inline: particle
// styles call it thousands of times a frame.
inline Float4 mixc(const Float4& a, const Float4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
// Mix through HSL, the shorter way round the hue circle; alpha 1.
Float4 hueMix(const Float4& a, const Float4& b, float t);

} // namespace glimfen::StyleMaths

namespace glimfen {
using StyleMaths::hueMix;
using StyleMaths::mixc;
using StyleMaths::white4;
} // namespace glimfen
