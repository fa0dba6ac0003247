// Every catalogue style drawn on the real device and read back at a small size: it
// draws a picture (not empty, not flat), follows its palette, and answers the look
// settings that every style must honour: brightness, the edge strips and breathe; and
// the two controls the panel shows for every style: the amount, and the pointer
// reaction where the style has one.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/style_maths.h"
#include "engine/styles/circuit.h"
#include "render_fixture.h"

using namespace glimfen;
using namespace glimfen::testing;

namespace {

constexpr double kW = 192, kH = 108; // points, drawn at one pixel per point
constexpr int kFps = 10;             // frames of 0.1 s: the picture moves on quickly

struct Stats {
    double mean = 0;   // mean luma (r + g + b, 0..765)
    double spread = 0; // standard deviation of the luma
    double rgb[3] = {0, 0, 0};
};

// Luma statistics over the columns [x0, x1) of the picture, as fractions of its width.
Stats stats(const Image& img, double x0 = 0, double x1 = 1)
{
    Stats s;
    const int c0 = int(x0 * img.width), c1 = int(x1 * img.width);
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = c0; x < c1; ++x) {
            const Rgba p = pixel(img, x, y);
            const double l = luma(p);
            sum += l;
            sum2 += l * l;
            s.rgb[0] += p.r;
            s.rgb[1] += p.g;
            s.rgb[2] += p.b;
            ++n;
        }
    if (n == 0)
        return s;
    s.mean = sum / n;
    s.spread = std::sqrt(std::max(sum2 / n - s.mean * s.mean, 0.0));
    for (double& c : s.rgb)
        c /= n;
    return s;
}

// Mean absolute difference of the luma of two pictures of one size, over the pixels
// whose centre, in fractions of the picture's width and height, `where` accepts.
double lumaDiff(const Image& a, const Image& b,
                const std::function<bool(double, double)>& where = [](double, double) { return true; })
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (where((x + 0.5) / a.width, (y + 0.5) / a.height)) {
                sum += std::abs(luma(pixel(a, x, y)) - luma(pixel(b, x, y)));
                ++n;
            }
    return n ? sum / n : -1;
}

// A renderer on a fixed-rate clock, drawing every frame itself.
struct LookRun {
    std::shared_ptr<double> clock = std::make_shared<double>(1000.0);
    Renderer r;
    int frame = 0;

    explicit LookRun(const NativeSettings& s, bool leftStrip = false, double w = kW, double h = kH,
                     double scale = 1.0, Float2 pointer = {-9999, -9999})
        : r(w, h, scale, [c = clock] { return *c; })
    {
        r.bg->setRunning(true); // apply() then draws nothing of its own
        if (leftStrip) // the left 30 % fully dark
            r.bg->setStrips({float(w * 0.3), 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 0});
        r.bg->setMouse(pointer.x, pointer.y);
        r.bg->apply(s);
    }
    // Draws frames up to `seconds` after the start and returns the last one.
    Image at(double seconds)
    {
        for (; frame <= int(std::lround(seconds * kFps)); ++frame) {
            *clock = 1000.0 + double(frame) / kFps;
            r.bg->drawFrame();
        }
        return r.view->read();
    }
};

NativeSettings look(const std::string& id, const std::string& palette = "own", double brightness = 1.0,
                    bool breathe = false, double amount = 0.7, bool mouse = false)
{
    NativeSettings s = settingsFor(id, amount, palette, brightness);
    s.breathe = breathe;
    s.mouse = mouse;
    // Circuit's pulses restart after a pause drawn from the process's random source: seeded
    // for every model built here, so two runs of one style draw alike.
    s.style.makeModel = [make = s.style.makeModel] {
        std::unique_ptr<StyleModel> m = make();
        if (auto* circuit = dynamic_cast<CircuitModel*>(m.get()))
            circuit->setRestartSource([r = StyleMaths::RNG(99)]() mutable { return r.next(); });
        return m;
    };
    return s;
}

std::vector<std::string> catalogueIds()
{
    std::vector<std::string> ids;
    for (const auto& [id, style] : NativeStyle::all())
        ids.push_back(id);
    return ids;
}

// How a style answers the pointer reaction, as each style is described.
enum class Pointer {
    none,   // it has none
    around, // the picture changes around the pointer and nowhere far from it
    whole,  // the whole picture moves with the pointer (a parallax, a centre pulled
            // towards it) and holds still while the pointer is at the centre of the view
};

struct PointerCase {
    Pointer reach;
    Float2 at{0.5f, 0.5f}; // where the pointer rests, in fractions of the view
    double noise = 0.01;   // mean luma difference between two runs that should match
};

// Every catalogue style, by how it answers the pointer.
const std::map<std::string, PointerCase>& pointerCases()
{
    using enum Pointer;
    static const std::map<std::string, PointerCase> table{
        {"aurora", {none}},      {"mesh", {none}},         {"shift", {none}},      {"rays", {none}},
        {"hex", {none}},         {"fireflies", {around}},  {"snow", {around}},     {"ripples", {around}},
        {"glitter", {around}},   {"network", {around}},    {"rain", {around}},     {"flow", {around}},
        {"swirl", {around}},     {"silk", {around}},       {"contour", {around}},  {"dots", {around}},
        {"mist", {around}},      {"ink", {around}},        {"caustics", {around}}, {"pixels", {around}},
        {"gridwarp", {around}},  {"stars", {whole}},       {"coalesce", {whole}},
        // bokeh lights only the disc under the pointer, and in the first seconds none
        // passes the centre of the view: the pointer rests on one (x 297, y 100 points)
        {"bokeh", {around, {297.f / 800, 100.f / 450}}},
        {"circuit", {around}},
    };
    return table;
}

class StyleLook : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(StyleLook, DrawsItsPictureAndAnswersTheLookSettings)
{
    const std::string id = GetParam();
    const NativeStyle& style = *NativeStyle::find(id);
    ASSERT_TRUE(render::NativeBackground::available());

    // The swell of breathe peaks 2.5 s after the renderer starts and bottoms out at 7.5 s.
    LookRun plain(look(id));
    const Image first = plain.at(2.5);
    const Image later = plain.at(7.5);
    ASSERT_FALSE(first.empty());
    const Stats base = stats(first);
    EXPECT_GT(base.mean, 6) << "a picture, not black";
    EXPECT_GT(base.spread, 1.5) << "a picture, not one flat colour";

    LookRun other(look(id, style.palettes.at(1)));
    const Stats recoloured = stats(other.at(2.5));
    const double dr = std::abs(recoloured.rgb[0] - base.rgb[0]), dg = std::abs(recoloured.rgb[1] - base.rgb[1]),
                 db = std::abs(recoloured.rgb[2] - base.rgb[2]);
    EXPECT_GT(dr + dg + db, 4) << "palette " << style.palettes.at(1) << " looks like the style's own";

    LookRun dim(look(id, "own", 0.4));
    EXPECT_LT(stats(dim.at(2.5)).mean, base.mean * 0.97) << "brightness 0.4 is not darker";

    LookRun strip(look(id), true);
    const Image stripped = strip.at(2.5);
    EXPECT_LT(stats(stripped, 0, 0.25).mean, 0.2 * stats(first, 0, 0.25).mean + 1) << "the left strip is not dark";
    EXPECT_NEAR(stats(stripped, 0.5, 1).mean, stats(first, 0.5, 1).mean, 0.1 * stats(first, 0.5, 1).mean + 2)
        << "the strip reaches beyond its width";

    LookRun breathing(look(id, "own", 1.0, true));
    EXPECT_GT(stats(breathing.at(2.5)).mean, base.mean * 1.04) << "no swell at the top of the breath";
    EXPECT_LT(stats(breathing.at(7.5)).mean, stats(later).mean * 0.96) << "no dip at the bottom of the breath";
}

// The amount: 0.4 and 1.0, on a view small enough that no simulation reaches the cap on
// its element count (snow and glitter reach theirs on desktop-sized views at any amount
// the panel offers), must differ by more than 1.5 in mean luma (r + g + b, 0..765).
TEST_P(StyleLook, AnswersTheAmount)
{
    const std::string id = GetParam();
    constexpr double W = 480, H = 270, S = 0.5;
    LookRun few(look(id, "own", 1.0, false, 0.4), false, W, H, S);
    LookRun many(look(id, "own", 1.0, false, 1.0), false, W, H, S);
    EXPECT_GT(lumaDiff(few.at(2.5), many.at(2.5)), 1.5) << "amounts 0.4 and 1.0 look alike";
}

// The pointer reaction, switched on in both runs, with and without a pointer on the view
// (the reaction is part of the model's key, so both runs build the same model); switched
// off, a pointer on the view changes nothing. Near is within 150 points of the pointer,
// far more than 300 points to either side of it; the view is wide enough for both.
TEST_P(StyleLook, AnswersThePointer)
{
    const std::string id = GetParam();
    const auto found = pointerCases().find(id);
    ASSERT_NE(found, pointerCases().end()) << "say in pointerCases() how the style answers the pointer";
    const PointerCase& pc = found->second;

    constexpr double W = 800, H = 450, S = 0.4, T = 2.0;
    // The pictures without and with the pointer resting at `at` (fractions of the view).
    auto pair = [&](Float2 at, bool reaction) {
        LookRun away(look(id, "own", 1.0, false, 0.7, reaction), false, W, H, S);
        LookRun there(look(id, "own", 1.0, false, 0.7, reaction), false, W, H, S, {float(W * at.x), float(H * at.y)});
        return std::make_pair(away.at(T), there.at(T));
    };
    auto near = [](Float2 at) {
        return [at](double x, double y) { return std::hypot((x - at.x) * W, (y - at.y) * H) < 150; };
    };
    auto far = [](Float2 at) { return [at](double x, double) { return std::abs(x - at.x) * W > 300; }; };
    const Float2 aside{0.75f, 0.5f};

    const auto [offA, offB] = pair(pc.at, false);
    EXPECT_LT(lumaDiff(offA, offB), pc.noise) << "with the reaction switched off, the pointer changes the picture";
    const auto [a, b] = pair(pc.at, true);
    switch (pc.reach) {
    case Pointer::none: {
        EXPECT_LT(lumaDiff(a, b), pc.noise) << "the style has no pointer reaction, yet its picture changes";
        const auto [c, d] = pair(aside, true);
        EXPECT_LT(lumaDiff(c, d), pc.noise) << "the style has no pointer reaction, yet its picture changes";
        break;
    }
    case Pointer::around: {
        const double closeBy = lumaDiff(a, b, near(pc.at)), farOff = lumaDiff(a, b, far(pc.at));
        EXPECT_GT(closeBy, 0.2) << "nothing changes around the pointer";
        EXPECT_LE(farOff, std::max(0.05 * closeBy, pc.noise)) << "the pointer changes the picture far from it";
        break;
    }
    case Pointer::whole: {
        EXPECT_LT(lumaDiff(a, b), pc.noise) << "the picture moves with the pointer at the centre";
        const auto [c, d] = pair(aside, true);
        EXPECT_GT(lumaDiff(c, d, far(aside)), 1.0) << "the picture does not follow the pointer";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, StyleLook, ::testing::ValuesIn(catalogueIds()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
