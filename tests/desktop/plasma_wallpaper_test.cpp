// Whether Plasma's desktop layout shows our wallpaper plugin, read from the layout file
// as plasmashell writes it.

#include <gtest/gtest.h>

#include "desktop/plasma_wallpaper.h"
#include "support/temp_folder.h"

namespace {

using glimfen::plasmaWallpaperChosen;
using glimfen::testing::TempFolder;
using glimfen::testing::writeText;

// Both the group and the value have to match in full. The key counts directly under
// [Containments][N], not in a deeper group such as the plugin's own settings, nor before the first
// group header. An id that merely begins with ours, like the one ending in ".old", is another
// plugin.
TEST(PlasmaWallpaper, chosenOnlyWhereADesktopNamesThePlugin)
{
    struct Case {
        const char* name;
        const char* layout;
        bool chosen;
    };
    const Case cases[] = {
        {"a desktop with the plugin",
         "[Containments][1]\nactivityId=a\nplugin=org.kde.plasma.folder\nwallpaperplugin=com.glimfen.desktop\n", true},
        {"the second of two desktops",
         "[Containments][1]\nwallpaperplugin=org.kde.image\n\n[Containments][7]\nwallpaperplugin=com.glimfen.desktop\n",
         true},
        {"Plasma's own picture", "[Containments][1]\nwallpaperplugin=org.kde.image\n", false},
        {"the plugin's settings group only",
         "[Containments][1]\nwallpaperplugin=org.kde.image\n\n[Containments][1][Wallpaper][com.glimfen.desktop]"
         "[General]\nwallpaperplugin=com.glimfen.desktop\n",
         false},
        {"another plugin whose id starts like ours", "[Containments][1]\nwallpaperplugin=com.glimfen.desktop.old\n", false},
        {"outside any desktop", "wallpaperplugin=com.glimfen.desktop\n[General]\n", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row writes to the same path, so the answer has to come from what the file holds
        // now; one remembered by path would fail at the first row that expects false.
        const auto path = folder.path() / "plasma-org.kde.plasma.desktop-appletsrc";
        writeText(path, c.layout);
        EXPECT_EQ(plasmaWallpaperChosen(QString::fromStdString(path.string())), c.chosen);
    }
    // A layout file that does not exist counts as not chosen.
    EXPECT_FALSE(plasmaWallpaperChosen(QString::fromStdString((folder.path() / "missing").string())));
}

} // namespace
