// The saver draws at the desktop's scale: what Xft.dpi in the X resources says, so that
// on a HiDPI screen the styles have the size they have on the desktop.
#include <gtest/gtest.h>

#include "view/x11_foreign_window.h"

namespace glimfen::testing {
namespace {

TEST(DesktopScale, ComesFromXftDpi)
{
    const struct {
        const char* resources;
        double scale;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"Xft.dpi:\t192\n", 2},
        {"*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
        {"Xft.dpi: 120", 1.25},                        // no newline at the end, a space
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2},          // the last one counts
        {"Xft.dpi:\thigh\n", 1},                       // not a number
        {"Xft.dpi:\t-96\n", 1},
        {"Xft.dpi:\t0\n", 1},
        {"Xft.dpix:\t192\nXXft.dpi:\t192\n", 1},       // other names
        {"Xft.dpi:\t96000\n", 8},                      // at most 8
        {"Xft.dpi:\t72\n", 0.75},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopScale(c.resources), c.scale) << (c.resources ? c.resources : "(none)");
}

} // namespace
} // namespace glimfen::testing
