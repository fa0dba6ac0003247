/*
 * Checks the style table, the palettes, the colour parser and the step from settings to a model.
 * The early tests pin lookups by id and what comes back for an unknown one. The last test joins
 * these parts: a style and a palette go into NativeSettings, fillUniforms carries them into
 * ShaderUniforms, and the two keys and buildModel take both.
 */
#include <set>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_maths.h"
#include "engine/style_setup.h"

using namespace glimfen;

TEST(Catalogue, EntriesListsAndSharedFragments)
{
    // One row per id; the pickers offer every named row, in the table's order, and only
    // contour is left out.
    EXPECT_EQ(NativeStyle::all().size(), NativeStyle::table().size());
    // Fatal on a mismatch, because the loop below steps through the table in pace with the choices
    // and relies on enough named rows.
    ASSERT_EQ(styleChoices().size(), NativeStyle::table().size() - 1);
    std::set<std::string> ids;
    std::size_t row = 0;
    for (const auto& c : styleChoices()) {
        while (NativeStyle::table()[row].name.empty())
            ++row;
        EXPECT_EQ(c.id, NativeStyle::table()[row].id);
        EXPECT_EQ(c.name, NativeStyle::table()[row++].name);
        EXPECT_NE(NativeStyle::find(c.id), nullptr) << c.id;
        ids.insert(c.id);
    }
    // The set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(ids.size(), styleChoices().size());
    EXPECT_EQ(ids.count("contour"), 0u);
    EXPECT_TRUE(NativeStyle::find("contour")->name.empty());
    EXPECT_EQ(styleChoices().front().id, "flow");
    EXPECT_EQ(styleChoices()[8].name, "Vortex");
    EXPECT_EQ(NativeStyle::find("nope"), nullptr);

    const NativeStyle& coalesce = *NativeStyle::find("coalesce");
    EXPECT_EQ(coalesce.fragment, "f_vortex");
    EXPECT_EQ(coalesce.board, NativeStyle::Board::fresh);
    EXPECT_EQ(coalesce.boardBlend, NativeStyle::Particles::add);
    for (const char* id : {"snow", "network", "rain"})
        EXPECT_EQ(NativeStyle::find(id)->fragment, "f_plain") << id;
    EXPECT_EQ(NativeStyle::find("circuit")->fragment, "f_board");
    EXPECT_EQ(NativeStyle::find("circuit")->board, NativeStyle::Board::none);
    EXPECT_EQ(NativeStyle::find("flow")->board, NativeStyle::Board::trails);
    EXPECT_EQ(NativeStyle::find("circuit")->c1, "#ffd27a");
    EXPECT_EQ(NativeStyle::find("hex")->seed, 266);
    for (const auto& [id, s] : NativeStyle::all()) {
        EXPECT_EQ(s.id, id);
        // Must stop the test here: front() on an empty list is undefined.
        ASSERT_FALSE(s.palettes.empty());
        EXPECT_EQ(s.palettes.front(), "own") << id;
        EXPECT_NE(s.makeModel(), nullptr) << id;
    }
}

TEST(Palettes, FindAndChoiceForAStyle)
{
    ASSERT_EQ(Palette::all().size(), 5u);
    EXPECT_EQ(Palette::find("tide").name, "Tide");
    EXPECT_EQ(Palette::find("ember").c1, "#ffd88a");
    // "Tide" is a display name, not an id, so it falls back like any unknown text; a style lookup
    // gives null instead.
    for (const char* id : {"", "Tide", "nope"})
        EXPECT_EQ(Palette::find(id).id, "own") << id;
    // ember is a known palette, so its fallback below comes from what the style offers, not from a
    // failed lookup.
    const NativeStyle& aurora = *NativeStyle::find("aurora");
    EXPECT_EQ(paletteFor(aurora, "ember").id, "own"); // aurora does not offer ember
    EXPECT_EQ(paletteFor(aurora, "dusk").id, "dusk");
}

TEST(Colour, ParsesHexTextsAndFallsBackToBlack)
{
    EXPECT_EQ(colour("  #7dffb0 \n"), (Float4{125 / 255.0f, 1, 176 / 255.0f, 1}));
    EXPECT_EQ(colour("7dffb0"), colour("#7dffb0"));
    EXPECT_EQ(colour("+ff"), (Float4{0, 0, 1, 1}));
    const Float4 black{0, 0, 0, 1};
    // One bad character rejects the whole text. "#1ffffffff" needs 33 bits; were its low 24 used,
    // it would be white.
    for (const char* bad : {"", "#", "#12345g", "# 123456", "-1", "-0", "#1ffffffff", "##123456", "0x123"})
        EXPECT_EQ(colour(bad), black) << bad;
    EXPECT_EQ(colour("#ffffffff"), (Float4{1, 1, 1, 1})); // 32 bits: the low 24 count
}

TEST(StyleSetup, UniformsAndKeysFromSettings)
{
    const NativeStyle& aurora = *NativeStyle::find("aurora");
    // 45 x 0.7 is 31.499999999999996 in double precision: it rounds down.
    EXPECT_EQ(effectiveDensity(aurora, 0.7), 31.0f);
    EXPECT_EQ(effectiveDensity(*NativeStyle::find("rays"), 0.7), 39.0f); // 38.5 rounds away from zero
    EXPECT_EQ(effectiveDensity(aurora, 0), 4.0f);

    NativeSettings s{aurora, 0.9 * 0.6, 0.8, 0.7, Palette::find("dusk"), true, true, 24};
    ShaderUniforms u;
    u.mouse = {10, 20};
    fillUniforms(u, s);
    EXPECT_EQ(u.c1, colour("#c9b8ff"));
    EXPECT_EQ(u.bright, 0.8f);
    EXPECT_EQ(u.breathe, 0.14f);
    EXPECT_EQ(u.fade, 0.3f);
    EXPECT_EQ(u.extra, (Float4{14, 1, 0, 0}));
    EXPECT_EQ(u.off0.x, float(StyleMaths::offsets(7)[0]));
    EXPECT_EQ(u.off1.z, 0.0f);
    EXPECT_EQ(u.mouse, (Float2{10, 20})); // not the settings' business
    // The density enters as the rounded 31.0, not as the 0.7 setting. Palette and brightness are
    // left to the other key.
    EXPECT_EQ(modelKey(s, u), "aurora|31.0|true");
    EXPECT_EQ(lookKey(s, u), "dusk|0.8");

    // With "own" the colours come from the style itself, and refilling the same uniforms replaces
    // dusk's.
    s.palette = Palette::find("own");
    fillUniforms(u, s);
    EXPECT_EQ(u.c1, colour(aurora.c1));

    auto m = buildModel(s, u, 1440, 900);
    EXPECT_EQ(m->W, 1440);
    EXPECT_EQ(m->density, 31);
    EXPECT_TRUE(m->mouse);
    // Exact on purpose: a detour through float would alter the product.
    EXPECT_EQ(m->speed, 0.9 * 0.6);
}
