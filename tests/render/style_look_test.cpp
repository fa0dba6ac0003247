// Every catalogue style drawn on the real device and read back at a small size: it
// draws a picture (not empty, not flat), follows its palette, and answers the look
// settings that every style must honour: brightness, the edge strips and breathe.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A renderer on a fixed-rate clock, drawing every frame itself.
struct LookRun {
    std::shared_ptr<double> clock = std::make_shared<double>(1000.0);
    Renderer r{kW, kH, 1.0, [c = clock] { return *c; }};
    int frame = 0;

    explicit LookRun(const NativeSettings& s, bool leftStrip = false)
    {
        r.bg->setRunning(true); // apply() then draws nothing of its own
        if (leftStrip) // the left 30 % fully dark
            r.bg->setStrips({float(kW * 0.3), 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 0});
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
                    bool breathe = false)
{
    NativeSettings s = settingsFor(id, 0.7, palette, brightness);
    s.breathe = breathe;
    return s;
}

std::vector<std::string> catalogueIds()
{
    std::vector<std::string> ids;
    for (const auto& [id, style] : NativeStyle::all())
        ids.push_back(id);
    return ids;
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

INSTANTIATE_TEST_SUITE_P(Catalogue, StyleLook, ::testing::ValuesIn(catalogueIds()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
