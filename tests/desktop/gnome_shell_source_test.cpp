// Which screen the GNOME Shell extension's report covers: by the monitor's rectangle, all
// of them while the screens are locked.
#include <gtest/gtest.h>

#include "desktop/gnome/gnome_shell_source.h"

namespace glimfen {
namespace {

TEST(GnomeShellSource, CoveredByTheMonitorOfTheSameRectangle)
{
    const std::vector<ShellMonitor> monitors = {{QRect(0, 0, 1280, 720), false}, {QRect(1280, 0, 1920, 1080), true}};
    struct Case {
        const char* what;
        bool locked;
        QRect geometry;
        bool covered;
    };
    const Case cases[] = {
        {"an uncovered monitor", false, QRect(0, 0, 1280, 720), false},
        {"a covered one", false, QRect(1280, 0, 1920, 1080), true},
        {"one the shell does not know (yet)", false, QRect(3200, 0, 800, 600), false},
        {"the same origin, another size", false, QRect(1280, 0, 1280, 720), false},
        {"locked: every screen", true, QRect(0, 0, 1280, 720), true},
        {"locked, unknown screen", true, QRect(3200, 0, 800, 600), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shellCovers(monitors, c.locked, c.geometry), c.covered) << c.what;
    EXPECT_FALSE(shellCovers({}, false, QRect(0, 0, 1280, 720))) << "no report yet";
}

} // namespace
} // namespace glimfen
