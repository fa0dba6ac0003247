// The saver's settings as stored, and what the renderer is given for them.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "saver/saver_options.h"
#include "settings/defaults_store.h"
#include "settings/saver_settings.h"
#include "support/temp_folder.h"

namespace glimfen {
namespace {

using testing::TempFolder;
using testing::readText;
using testing::writeText;

// Each row is followed through both steps: the stored text is read into a SaverSettings, and
// saverNativeSettings turns that into what is drawn. The two results are listed apart because they
// may differ: a stored style "lava" is read as "lava", and only the second step falls back to
// aurora.
struct Reading {
    const char* name;
    const char* stored;         // saver.json, or nullptr for no file
    SaverSettings read;         // SaverSettings::read
    const char* shownStyle;     // the renderer's style
    const char* shownPalette;   // and palette
    double rendererSpeed;       // user speed x the style's own speed
};

TEST(SaverSettings, ReadingsAndWhatTheRendererShows)
{
    // The factors 0.6 for aurora and 0.5 for mesh and contour are the styles' own speeds. A stored
    // mesh speed of 1e300 is first limited to 10 and then multiplied, 10 x 0.5 = 5; a stored 1.5
    // is past the slider but within 0 to 10, so it stays and gives 0.75.
    const Reading table[] = {
        {"first run", nullptr, {"aurora", "own", 0.9, 0.9}, "aurora", "own", 0.9 * 0.6},
        {"a speed beyond the slider is used unchanged", R"({"speed": 1.5})", {"aurora", "own", 1.5, 0.9}, "aurora",
         "own", 1.5 * 0.6},
        {"an unknown style shows aurora", R"({"style": "lava", "palette": "dusk"})", {"lava", "dusk", 0.9, 0.9},
         "aurora", "dusk", 0.9 * 0.6},
        {"a palette the style does not offer shows own", R"({"style": "aurora", "palette": "ember"})",
         {"aurora", "ember", 0.9, 0.9}, "aurora", "own", 0.9 * 0.6},
        {"mesh at 0.5 runs at 0.25", R"({"style": "mesh", "speed": 0.5, "brightness": 0.4})",
         {"mesh", "own", 0.5, 0.4}, "mesh", "own", 0.25},
        {"contour, never offered by the picker, is shown", R"({"style": "contour"})", {"contour", "own", 0.9, 0.9},
         "contour", "own", 0.9 * 0.5},
        {"values of the wrong kind read as defaults", R"({"style": 3, "palette": true, "speed": "fast"})",
         {"aurora", "own", 0.9, 0.9}, "aurora", "own", 0.9 * 0.6},
        {"the desktop's keys mean nothing here", R"({"palette.mesh": "dusk", "density": 0.2})",
         {"aurora", "own", 0.9, 0.9}, "aurora", "own", 0.9 * 0.6},
        {"a speed beyond 10 reads as 10", R"({"style": "mesh", "speed": 1e300})", {"mesh", "own", 10, 0.9}, "mesh",
         "own", 5},
        {"a speed below 0 reads as 0", R"({"style": "mesh", "speed": -2})", {"mesh", "own", 0, 0.9}, "mesh", "own", 0},
        {"outside the slider, inside the range: as stored", R"({"style": "mesh", "speed": 1.5})",
         {"mesh", "own", 1.5, 0.9}, "mesh", "own", 0.75},
        {"brightness is taken between 0 and 4", R"({"brightness": 1e308})", {"aurora", "own", 0.9, 4}, "aurora", "own",
         0.9 * 0.6},
        {"a negative brightness reads as 0", R"({"brightness": -300})", {"aurora", "own", 0.9, 0}, "aurora", "own",
         0.9 * 0.6},
        {"a brightness beyond the slider, inside the range: as stored", R"({"brightness": 1.5})",
         {"aurora", "own", 0.9, 1.5}, "aurora", "own", 0.9 * 0.6},
    };
    for (const Reading& r : table) {
        SCOPED_TRACE(r.name);
        // A new folder for each row, so no row reads the file of the one before.
        TempFolder dir;
        if (r.stored)
            writeText(dir.file("saver.json"), r.stored);
        DefaultsStore store(dir.file("saver.json").string());
        const SaverSettings s = SaverSettings::read(store);
        EXPECT_EQ(s, r.read);
        const std::optional<NativeSettings> n = saverNativeSettings(s);
        // Ends the test here if nothing comes back, since the lines below dereference n.
        ASSERT_TRUE(n);
        EXPECT_EQ(n->style.id, r.shownStyle);
        EXPECT_EQ(n->palette.id, r.shownPalette);
        EXPECT_DOUBLE_EQ(n->speed, r.rendererSpeed);
        // Compared with what was read and not with the stored text: the limit of 0 to 4 is already
        // applied by then, so 1e308 arrives here as 4.
        EXPECT_DOUBLE_EQ(n->brightness, s.brightness);
        // What the saver fixes for itself, whatever is stored.
        EXPECT_DOUBLE_EQ(n->density, 0.8);
        EXPECT_FALSE(n->breathe);
        EXPECT_FALSE(n->mouse);
        EXPECT_EQ(n->fps, 30);
    }
}

TEST(SaverSettings, OverridesReplaceOnlyWhatTheyName)
{
    // None of the four values is a default, so a field that was reset instead of kept would show.
    const SaverSettings stored{"mesh", "dusk", 0.5, 0.6};
    SaverOverrides o;
    o.speed = 0.3;
    EXPECT_EQ(o.appliedTo(stored), (SaverSettings{"mesh", "dusk", 0.3, 0.6}));
    o.style = "snow";
    o.brightness = 1.0;
    // The speed of 0.3 is still set in o from above; the palette was not named and stays dusk.
    EXPECT_EQ(o.appliedTo(stored), (SaverSettings{"snow", "dusk", 0.3, 1.0}));
}

TEST(SaverSettings, SaveWritesTheFourKeysAtOnceAndKeepsOthers)
{
    TempFolder dir;
    writeText(dir.file("saver.json"), R"({"note": "kept"})");
    DefaultsStore store(dir.file("saver.json").string());
    // A delay would hold the writes back; save() must not wait for it.
    store.setWriteDelay(std::chrono::milliseconds(10000));
    const SaverSettings s{"fireflies", "ember", 0.45, 0.7};
    std::string reason;
    ASSERT_TRUE(s.save(store, &reason)) << reason;
    // A second store has only the file to go by, so it proves that save() reached the disk in
    // spite of the ten second delay.
    DefaultsStore other(dir.file("saver.json").string());
    EXPECT_EQ(SaverSettings::read(other), s);
    EXPECT_EQ(other.text("note"), "kept");
    // Asks for the key by its name, since save() and read() would agree with each other under a
    // wrong name too.
    EXPECT_DOUBLE_EQ(*other.number("speed"), 0.45);
}

TEST(SaverSettings, AFailedSaveSaysWhy)
{
    TempFolder dir;
    // A file where the settings folder should be: root is not stopped by permissions,
    // but nobody can make a folder here.
    writeText(dir.path() / "glimfen-desktop", "not a folder");
    DefaultsStore store(dir.file("saver.json").string());
    std::string reason;
    EXPECT_FALSE((SaverSettings{"snow", "own", 0.5, 0.5}).save(store, &reason));
    EXPECT_EQ(reason, (dir.path() / "glimfen-desktop").string() + " is a file, not a folder");

    TempFolder dir2;
    // Here the settings file's own path is taken by a folder.
    std::filesystem::create_directories(dir2.file("saver.json"));
    DefaultsStore store2(dir2.file("saver.json").string());
    EXPECT_FALSE((SaverSettings{}).save(store2, &reason));
    // The same string is used for both failures, so the second reason has to replace the first and
    // not be added to it.
    EXPECT_EQ(reason, dir2.file("saver.json").string() + " is a folder, not a file");
}

TEST(SaverOptions, ColoursFollowTheStyle)
{
    // setStyle keeps the palette when the new style offers it and otherwise goes back to own.
    struct Case {
        const char* from;
        const char* palette;
        const char* to;
        const char* expected;
    } table[] = {
        {"aurora", "dusk", "mesh", "dusk"},     // mesh offers dusk too
        {"aurora", "dusk", "fireflies", "own"}, // fireflies: own, ember, forest
        {"fireflies", "ember", "mesh", "ember"},
        {"mesh", "tide", "snow", "own"},
        {"aurora", "own", "fireflies", "own"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        saver::SaverOptions o(SaverSettings{c.from, c.palette, 0.9, 0.9});
        o.setStyle(c.to);
        EXPECT_EQ(o.settings().style, c.to);
        EXPECT_EQ(o.settings().palette, c.expected);
    }
}

TEST(SaverOptions, PickerLists)
{
    const auto& styles = saver::SaverOptions::styles();
    // As many styles as styleChoices() has, and none of them is contour, though a stored contour
    // is still drawn.
    ASSERT_EQ(styles.size(), styleChoices().size());
    EXPECT_EQ(styles.front().id, "flow");
    for (const auto& s : styles)
        EXPECT_NE(s.id, "contour");

    saver::SaverOptions fireflies(SaverSettings{"fireflies", "own", 0.9, 0.9});
    const auto palettes = fireflies.palettes();
    // Ends the test on a wrong count, as the indexes below would run past the end.
    ASSERT_EQ(palettes.size(), 3u);
    EXPECT_EQ(palettes[0].id, "own");
    EXPECT_EQ(palettes[0].name, "Own");
    EXPECT_EQ(palettes[1].id, "ember");
    EXPECT_NE(palettes[1].name, "ember"); // the palette's own name
    EXPECT_TRUE(fireflies.coloursEnabled());

    // A style without a catalogue entry offers only "own", and the picker is disabled.
    saver::SaverOptions unknown(SaverSettings{"lava", "dusk", 0.9, 0.9});
    ASSERT_EQ(unknown.palettes().size(), 1u);
    EXPECT_FALSE(unknown.coloursEnabled());
}

} // namespace
} // namespace glimfen
