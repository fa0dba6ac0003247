// The shell's pure parts: colour texts, the appearance rule, the tray icon's pixels and
// where the panel goes.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "app/look/appearance.h"
#include "app/look/brand.h"
#include "app/panel/views/panel_window.h"

using namespace glimfen;

// Every text goes through Brand::hex and is compared by rgba(), so the alpha counts as well: a
// text that does not parse must read as opaque black, not as transparent.
TEST(Brand, HexTexts)
{
    // The number is read whole first and cut to 24 bits afterwards. "1FFA500" is 0x1FFA500, whose
    // low 24 bits are 0xFFA500, so (255, 165, 0). Nine digits starting with 1 need 33 bits, so
    // that text fails outright instead of being cut to white. It is the value that counts, not the
    // length: fourteen digits with eight leading zeros still pass.
    struct Case {
        const char* text;
        QColor want;
    } cases[] = {
        {"#FFA500", QColor(255, 165, 0)},
        {"FFA500", QColor(255, 165, 0)},      // no "#"
        {"#0f8a83", QColor(15, 138, 131)},
        {"#00000000FFA500", QColor(255, 165, 0)}, // leading zeros still fit 32 bits
        {"#1FFA500", QColor(255, 165, 0)},    // bits above blue, green, red are dropped
        {"", QColor(0, 0, 0)},
        {"#", QColor(0, 0, 0)},
        {"#GGA500", QColor(0, 0, 0)},         // not hexadecimal
        {"##FFA500", QColor(0, 0, 0)},        // only one "#" is dropped
        {"#FFA500 ", QColor(0, 0, 0)},
        {"#1FFFFFFFF", QColor(0, 0, 0)},      // over 32 bits
    };
    for (const Case& c : cases) {
        const QColor got = Brand::hex(QString::fromUtf8(c.text));
        EXPECT_EQ(got.rgba(), c.want.rgba()) << c.text;
    }
    // These are the channels of "#0f8a83" in the table above: 0x0f = 15, 0x8a = 138, 0x83 = 131.
    EXPECT_EQ(Brand::teal(), QColor(15, 138, 131));
}

// The portal's values 1 and 2 are each paired with a window colour that suggests the opposite, so
// a rule that looked at the palette first would fail here.
TEST(Appearance, ChosenByThePortalOrThePalette)
{
    // The lightness is about 0.94 and 0.16, far to either side of the middle, so the exact
    // threshold is not fixed by this test.
    const QColor lightWindow(239, 239, 239), darkWindow(40, 40, 40);
    EXPECT_FALSE(darkAppearance(0, lightWindow)); // no portal: the palette decides
    EXPECT_TRUE(darkAppearance(0, darkWindow));
    EXPECT_TRUE(darkAppearance(1, lightWindow));  // the portal prefers dark
    EXPECT_FALSE(darkAppearance(2, darkWindow));  // the portal prefers light
}

TEST(Appearance, OneTableForTheWidgetsAndTheViews)
{
    for (const bool dark : {false, true}) {
        const Appearance& look = Appearance::of(dark);
        EXPECT_EQ(look.dark, dark);
        // The widgets' palette is the views' table, and reads as the appearance it is for.
        const QPalette p = look.palette();
        EXPECT_EQ(p.color(QPalette::Window), look.window) << dark;
        EXPECT_EQ(p.color(QPalette::WindowText), look.text) << dark;
        EXPECT_EQ(p.color(QPalette::ToolTipBase), look.control) << dark;
        EXPECT_EQ(p.color(QPalette::Highlight), Brand::teal()) << dark;
        // A round trip: with no portal preference, the palette's own window colour must lead back
        // to the appearance it was made for. A window colour moved past the threshold would break
        // this.
        EXPECT_EQ(darkAppearance(0, p.color(QPalette::Window)), dark);
        // Text stands out from the window it is drawn on (a lightness gap of at least half).
        EXPECT_GT(std::abs(look.text.lightnessF() - look.window.lightnessF()), 0.5) << dark;
        // The accent is held to a smaller gap than plain text. HSL lightness is the mean of the
        // largest and smallest channel, so a saturated colour cannot come near 0 or 1; teal, for
        // one, has (138 + 15) / 510 = 0.3.
        EXPECT_GT(std::abs(look.accentText.lightnessF() - look.window.lightnessF()), 0.3) << dark;
    }
}

TEST(Brand, TrayIconKnobsOpaqueTracksLighter)
{
    // The same 18-point design at single and double scale; the points below are in design units
    // and hold for both.
    for (int px : {18, 36}) {
        const QImage icon = Brand::menuBarIcon(px, QColor(255, 255, 255));
        // For example, the knob at (3.5, 11.5) is read at pixel (3, 6) when px is 18, and at (7,
        // 13) when px is 36.
        const double k = px / 18.0;
        // Design points (y up) to pixels (y down).
        auto at = [&](double x, double y) { return icon.pixelColor(int(x * k), int((18 - y) * k)); };
        // Knob centres: (3.5, 11.5), (7.5, 16), (11.5, 9), (15.5, 13.5).
        for (auto [x, y] : {std::pair{3.5, 11.5}, {7.5, 16.0}, {11.5, 9.0}, {15.5, 13.5}})
            EXPECT_EQ(at(x, y).alpha(), 255) << px << " knob " << x << "," << y;
        // Track middles are drawn, but at about 55 %.
        for (auto [x, y] : {std::pair{3.5, 5.8}, {7.5, 9.3}, {11.5, 4.0}, {15.5, 7.5}}) {
            // 55 % of 255 is about 140; the bounds of 90 and 180 leave room for blended edges
            // while still telling a track from a knob and from empty space.
            const int a = at(x, y).alpha();
            EXPECT_GT(a, 90) << px << " track " << x << "," << y;
            EXPECT_LT(a, 180) << px << " track " << x << "," << y;
        }
        // Between the tracks nothing is drawn; above a knob neither.
        EXPECT_EQ(at(5.5, 8).alpha(), 0);
        // This is 5 points above the first knob's centre: the track does not go on past its knob.
        EXPECT_EQ(at(3.5, 16.5).alpha(), 0);
    }
}

TEST(PanelWindow, SitsNextToItsAnchorInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080), avail(0, 24, 1920, 1056);
    const QSize size(360, 500);
    // The panel is centred on the anchor, 4 pixels away from it, then pushed inside the available
    // area. First case: 1 + 22 + 4 = 27 down; centring gives x = 1728, but 1920 - 360 = 1560 is
    // the limit. In the lower half it goes above: 900 - 4 - 500 = 396.
    struct Case {
        const char* what;
        QRect anchor;
        QPoint want;
    } cases[] = {
        {"icon at the top right: below it, pushed in from the edge", {1897, 1, 22, 22}, {1560, 27}},
        {"icon in the middle of the top bar", {900, 0, 24, 24}, {731, 28}},
        {"icon at the bottom left: above it, pushed in", {2, 1056, 22, 22}, {0, 552}},
        {"pointer in the lower half", {1000, 900, 1, 1}, {820, 396}},
        {"pointer at the very bottom: inside the screen", {1000, 1079, 1, 1}, {820, 575}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelPosition(c.anchor, size, screen, avail), c.want) << c.what;
    // A second screen to the right keeps the panel on its own screen.
    const QRect right(1920, 0, 1280, 1024);
    // The limits come from the screen passed in, not from the origin: 1920 + 1280 - 360 = 2840.
    EXPECT_EQ(panelPosition({3190, 0, 10, 10}, size, right, right), QPoint(2840, 14));
}

#include "app/panel/still_reasons.h"

TEST(StillReasons, NamesScreensAsTheEditorDoes)
{
    using S = DesktopController::Stillness;
    // Here y grows upwards, so the frame at y = 1080 lies on top of the left one.
    const GlobalFrame left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024}, above{0, 1080, 1920, 1080};
    // Numbers come from the frames, not from the order in the list, and running screens are
    // counted too. In the last case the list is left, right, above; sorted by left edge, then
    // higher first, it becomes above, left, right, or Monitors 1, 2 and 3.
    struct Case {
        const char* what;
        // The overall state comes first: a pause gives no lines and power saver a single line for
        // all screens, whatever the list holds.
        S all;
        std::vector<ScreenStillness> screens;
        QStringList want;
    } cases[] = {
        {"everything runs", S::running, {{left, S::running}, {right, S::running}}, {}},
        {"the user's pause is the pill's own text", S::paused, {{left, S::paused}}, {}},
        {"power saver holds every screen", S::powerSaver, {{left, S::powerSaver}, {right, S::powerSaver}},
         {"All screens: power saver is on"}},
        {"one screen alone is \"Monitor\"", S::running, {{left, S::covered}}, {"Monitor: a window covers it"}},
        {"by position from the left", S::running, {{right, S::covered}, {left, S::running}},
         {"Monitor 2: a window covers it"}},
        {"same left edge: the higher one first", S::running, {{left, S::hidden}, {above, S::covered}},
         {"Monitor 1: a window covers it", "Monitor 2: it cannot be seen"}},
        {"icons name their program, and its desktop's switch follows once",
         S::running,
         {{left, S::underIcons, IconCover{"xfdesktop", false}}, {right, S::underIcons, IconCover{"xfdesktop", false}}},
         {"Monitor 1: xfdesktop's icons cover the background", "Monitor 2: xfdesktop's icons cover the background",
          "Xfce: turn the desktop's icons and backdrop off in its Desktop settings, or run xfdesktop --quit"}},
        {"see-through icons without compositing", S::running,
         {{left, S::running}, {right, S::underIcons, IconCover{"nemo-desktop", true}}},
         {"Monitor 2: nemo-desktop's icons cover the background",
          "nemo-desktop: its icons are see-through only with compositing: turn on the desktop's compositing"}},
        {"icons the window manager keeps ours above: ours gives way", S::running,
         {{left, S::underIcons, IconCover{"gjs", false, true}}},
         {"Monitor: GNOME's icons stay in front: the window manager will not put the picture below them",
          "GNOME: turn the Desktop Icons extension off (gnome-extensions disable ding@rastersoft.com)"}},
        {"two desktops' switches after the screens' lines", S::running,
         {{left, S::underIcons, IconCover{"caja", false}}, {right, S::covered},
          {above, S::underIcons, IconCover{"pcmanfm", false}}},
         {"Monitor 1: pcmanfm's icons cover the background", "Monitor 2: caja's icons cover the background",
          "Monitor 3: a window covers it",
          "LXDE/LXQt: turn off the file manager's \"manage desktop\", or run pcmanfm --desktop-off",
          "MATE: gsettings set org.mate.background show-desktop-icons false"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stillReasonLines(c.all, c.screens), c.want) << c.what;
}

#include "../desktop/fakes.h"

TEST(StillReasons, SaysWhenTheCpuBudgetLowersQualityAndWhenItCannotHold)
{
    using glimfen::testing::Rig;
    for (const double budget : {25.0, 0.0}) {
        const QRect g(0, 0, 1920, 1080);
        Rig rig({glimfen::testing::screen(1, "A", g, g)});
        rig.prefs.softwareBudget = budget;
        rig.controller->start();
        const auto use = [&rig](double share, int seconds) {
            for (int i = 0; i < seconds; ++i) {
                rig.cpu->cpu += share;
                rig.cpu->wall += 1.0;
                rig.controller->sampleBudget();
            }
        };
        // A whole core, second after second, whatever the level: the ladder's bottom is
        // reached and still over, and the status says so.
        use(1.0, 8);
        EXPECT_EQ(stillReasonLines(*rig.controller),
                  budget > 0 ? QStringList{"Software rendering: quality at its lowest, still over the CPU budget "
                                           "(25 % of one core)"}
                             : QStringList{})
            << budget;
        // Then a tenth of a core: lowered, and within the budget.
        use(0.1, 30);
        const QStringList want = budget > 0 ? QStringList{"Software rendering: quality lowered to save power"}
                                            : QStringList{};
        EXPECT_EQ(stillReasonLines(*rig.controller), want) << budget;
        // A screen that draws nothing shows no quality, lowered or not.
        rig.coverage->iconsAt[{0, 0}] = glimfen::IconCover{"xfdesktop", false};
        rig.coverage->onChanged();
        EXPECT_EQ(stillReasonLines(*rig.controller).filter("quality"), QStringList{}) << budget;
    }
}
