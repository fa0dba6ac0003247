// When another program's window counts as covering a screen.
#include <gtest/gtest.h>

#include "desktop/x11/ewmh_coverage_source.h"

namespace glimfen {
namespace {

TEST(CoverageRule, AWindowCoversTheScreensItSpansThreeQuartersOf)
{
    const QRect whole(0, 0, 1920, 1080), left(0, 0, 960, 1080), right(960, 0, 960, 1080);
    struct Case {
        QRect window, screen;
        bool covered;
    };
    const Case cases[] = {
        {left, left, true},                            // fullscreen on its screen
        {left, whole, false},                          // half of an overlapping monitor
        {left, right, false},                          // the neighbour
        {QRect(0, 30, 1920, 1050), whole, true},       // maximised below a panel
        {QRect(0, 0, 1920, 700), whole, false},        // maximised beside a big panel: 65 %
        {QRect(0, 0, 1920, 810), whole, true},         // exactly three quarters
        {QRect(-10, -10, 1940, 1100), whole, true},    // larger than the screen
        {QRect(2000, 0, 800, 600), whole, false},      // elsewhere
    };
    for (const Case& c : cases)
        EXPECT_EQ(spansScreen(c.window, c.screen), c.covered) << c.window.x() << "," << c.window.y() << " "
                                                             << c.window.width() << "x" << c.window.height();
}

} // namespace
} // namespace glimfen
