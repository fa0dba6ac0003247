// glimfen-render render and time, run as a user would run them, on the headless device.
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <QImage>
#include <gtest/gtest.h>

#include "tools/run_command.h"

using glimfen::testing::runCommand;
namespace fs = std::filesystem;

namespace {

const std::string kRender = GLIMFEN_RENDER;

// A fresh directory for one test. The destructor removes it with its contents, also when a failed
// ASSERT leaves the test early.
struct OutDir {
    fs::path path;
    OutDir()
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer and not a temporary's
        // constant text.
        std::string t = (fs::temp_directory_path() / "glimfen-render-out.XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~OutDir() { fs::remove_all(path); }
};

// Share of pixels clearly brighter than the picture's background (its median brightness).
double litShare(const QImage& img, int above)
{
    // One sum of red, green and blue per pixel, from 0 to 765, so a margin of 90 means about 30
    // per channel.
    std::vector<int> l;
    l.reserve(std::size_t(img.width() * img.height()));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            l.push_back(qRed(p) + qGreen(p) + qBlue(p));
        }
    std::vector<int> sorted = l;
    // Only the middle element has to land in its place, which needs no full sort. The median
    // stands for the background as long as lit pixels cover less than half of the picture. Sums of
    // 10, 10, 10 and 200 give a median of 10; with above = 90 only 200 passes 100, so the share is
    // 0.25.
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    std::size_t n = 0;
    for (int v : l)
        n += v > median + above;
    return double(n) / double(l.size());
}

} // namespace

TEST(RenderCommand, WritesWhatAWindowWouldShow)
{
    OutDir out;
    const std::string png = (out.path / "c.png").string();
    auto r = runCommand(kRender + " render --style circuit --size 160x100 --time 0.5 --out " + png + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    QImage img(QString::fromStdString(png));
    EXPECT_EQ(img.size(), QSize(160, 100));

    // Scale 2 doubles the pixels; --drawable writes the drawable as drawn (the same size
    // for styles at render scale 1).
    r = runCommand(kRender + " render --style circuit --size 160x100 --scale 2 --out " + png + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(320, 200));
    r = runCommand(kRender + " render --style network --size 160x100 --scale 2 --drawable --out " + png + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(320, 200)); // network renders at 1.0

    // A sequence.
    r = runCommand(kRender + " render --style network --size 120x80 --frames 3 --fps 2 --out-dir " +
                   (out.path / "seq").string() + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Frame numbers start at 0 and have four digits, so three frames end at 0002; the check for
    // 0003 catches one frame too many. The test does not make the seq directory, so the command
    // has to.
    for (const char* f : {"network-0000.png", "network-0001.png", "network-0002.png"})
        EXPECT_TRUE(fs::exists(out.path / "seq" / f)) << f;
    EXPECT_FALSE(fs::exists(out.path / "seq" / "network-0003.png"));
}

TEST(RenderCommand, RefusesBadRequests)
{
    OutDir out;
    const std::string png = " --out " + (out.path / "x.png").string();
    const std::vector<std::string> bad{
        " render --style snow --size 64x40",                                       // no output
        " render --style snow --size 64x40 --out-dir " + out.path.string() + png, // two outputs
        " render --style nope --size 64x40" + png,
        " render --style snow --size 64x40 --time 1 --frames 3" + png,
        " render --style snow --size 0x40" + png,
        " render --style snow --size 64x40 --scale 0" + png,
    };
    for (const auto& b : bad) {
        const auto r = runCommand(kRender + b + " 2>&1");
        EXPECT_EQ(r.exitCode, 2) << b << "\n" << r.out;
    }
    // The requests that name a picture all use this one path in a new directory, so a single check
    // after the loop shows that none of them wrote it.
    EXPECT_FALSE(fs::exists(out.path / "x.png"));
}

// Pictures of the styles with simulations and their textures or boards: each must show
// its elements, not just a background.
TEST(RenderCommand, StylesShowTheirElements)
{
    struct Case {
        const char* style;
        double minShare; // of pixels clearly above the background
    };
    // At 640x400 there are 256000 pixels, so 0.002 asks for more than 512 lit ones and 0.03 for
    // more than 7680.
    const Case cases[] = {{"network", 0.002}, {"rain", 0.002}, {"circuit", 0.03}, {"flow", 0.02}, {"snow", 0.01}};
    OutDir out;
    for (const Case& c : cases) {
        // Adds the style's name to failures below, whose own messages don't carry it.
        SCOPED_TRACE(c.style);
        const std::string png = (out.path / (std::string(c.style) + ".png")).string();
        const auto r =
            runCommand(kRender + " render --style " + c.style + " --size 640x400 --time 3 --out " + png + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QImage img(QString::fromStdString(png));
        // Has to come before litShare: a picture that failed to load has no pixels, and the median
        // needs at least one.
        ASSERT_EQ(img.size(), QSize(640, 400));
        EXPECT_GT(litShare(img, 90), c.minShare);
    }
}

TEST(TimeCommand, PrintsARowPerStyle)
{
    const auto r = runCommand(kRender + " time --style network --size 160x100 --frames 4 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("sim med"), std::string::npos) << r.out;
    // The newline before the name and the space after it require a row that begins with the style,
    // so the name inside another line doesn't count.
    EXPECT_NE(r.out.find("\nnetwork "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 160x100 "), std::string::npos) << r.out;
}
