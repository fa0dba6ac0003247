/*
 * Pins the style maths to exact values, so a change in rounding or in the order of operations
 * fails as well as a wrong formula. The checks build on each other: offsets are compared with
 * draws from a fresh generator, noise with the lattice hash, and the two-octave field with the
 * noise. A change low in that chain can therefore show up in several tests at once.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/style_maths.h"

using namespace glimfen;
using namespace glimfen::StyleMaths;

namespace {

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

} // namespace

TEST(RNG, SeedsAndFirstDraw)
{
    EXPECT_EQ(RNG(0).s, 1u);
    EXPECT_EQ(RNG(4294967296LL).s, 1u); // only the low 32 bits count
    RNG r(7);
    EXPECT_EQ(r.s, 0x538453D7u);
    EXPECT_EQ(r.next(), 0.8990055415779352);
    // The draw is the new state divided by 2^32: 0xE6253A28 is 3861199400, and over 4294967296
    // that gives 0.8990055.
    EXPECT_EQ(r.s, 0xE6253A28u);
}

TEST(RNG, CopiesRunOnTheirOwn)
{
    RNG a(12345);
    a.next();
    RNG b = a;
    const double first = a.next();
    EXPECT_EQ(b.next(), first);
    a.next();
    EXPECT_NE(a.s, b.s);
}

TEST(Offsets, SeedSeven)
{
    const auto o = offsets(7);
    EXPECT_EQ(o[0], 89.0341927530244);
    RNG r(108);
    for (double v : o) {
        EXPECT_EQ(v, r.next() * 100);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 100);
    }
}

TEST(Hash, TruncatesTowardsZeroWhileNoiseFloors)
{
    EXPECT_EQ(hsh(0, 0), 0.0);
    // Both arguments truncate to 0; flooring would turn -0.9 into -1 and pick another lattice
    // point.
    EXPECT_EQ(hsh(0.9, -0.9), hsh(0, 0));
    EXPECT_NE(hsh(1, 0), hsh(0, 0));
    // Lattice points: the noise is the hash.
    for (auto [x, y] : {std::pair{3.0, -5.0}, {-1.0, 0.0}, {123456.0, 7.0}})
        EXPECT_EQ(vnoise(x, y), hsh(x, y)) << x << "," << y;
    // -0.5 lies between lattice points -1 and 0: halfway, the smoothstep weight is 0.5.
    const double a = hsh(-1, 0), b = hsh(0, 0);
    EXPECT_EQ(vnoise(-0.5, 0), a + (b - a) * 0.5);
}

TEST(Field, TwoOctavesWithOffsets)
{
    const double o[6] = {1.5, 2.25, 3.0, 4.75, 0, 0};
    const double first = vnoise(0.3 + 1.5, 0.7 + 2.25);
    const double second = vnoise(0.3 * 2.1 + 3.0, 0.7 * 2.1 + 4.75);
    EXPECT_EQ(field(0.3, 0.7, o), first * 0.65 + second * 0.35);
    for (double x = -3; x < 3; x += 0.37) {
        const double f = field(x, x * 1.3, offsets(7));
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
    }
}

TEST(Colours, MixAndHueMix)
{
    const Float4 red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    EXPECT_EQ(hueMix(red, blue, 0.5f), (Float4{1, 0, 1, 1})); // hue 300, the short way
    EXPECT_EQ(hueMix(red, blue, 0.0f), red);
    // From a grey (hue 0) the sweep starts at red's hue: halfway to green passes yellow-ish.
    const Float4 grey{0.5f, 0.5f, 0.5f, 1}, green{0, 1, 0, 1};
    const Float4 m = hueMix(grey, green, 0.5f);
    EXPECT_GT(m.x, m.z);
    EXPECT_GT(m.y, m.z);
    EXPECT_EQ(mixc({0, 0, 0, 1}, {1, 1, 1, 0}, 0.25f).w, 0.75f);
    // Fixes the form a + (b - a) * t, since a * (1 - t) + b * t can differ in the last bit.
    EXPECT_EQ(bits(mixc({0.1f, 0, 0, 0}, {0.7f, 0, 0, 0}, 0.3f).x), bits(0.1f + (0.7f - 0.1f) * 0.3f));
    EXPECT_EQ(white4, (Float4{1, 1, 1, 1}));
}
