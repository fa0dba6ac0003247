/*
 * Checks how stored settings become the values the program uses. A test puts values into the store
 * through a setter or as raw JSON, then compares what the plain getters, the record for the native
 * renderer and the map for the page make of them. Setters pass values on as given, while defaults,
 * offered ids and ranges are applied on reading, so several tests look at the store and at a
 * getter side by side. Values stay stored from one step of a test to the next, so the order of the
 * steps matters.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "settings/prefs.h"
#include "settings_fixture.h"

using glimfen::DefaultsStore;
using glimfen::EdgeStrips;
using glimfen::Prefs;
using namespace glimfen::testing;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees what another one stored. The
// members are built in the order they stand and destroyed in reverse: the store needs the folder's
// path, and the prefs work on the store, so the order must stay.
class PrefsTest : public ::testing::Test {
protected:
    TempFolder folder;
    DefaultsStore store{folder.file().string()};
    Prefs prefs{store};

    // What another program (the defaults command, a text editor) leaves in the file.
    void storeJson(const char* key, const char* json)
    {
        // The value is wrapped in an array so that a bare number, text or boolean can be parsed as
        // a document: 5 becomes [5] and element 0 is stored. Text that does not parse gives an
        // empty array, and then at(0) is an undefined value.
        store.setObject(key, QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0));
    }
};

} // namespace

TEST_F(PrefsTest, EmptyDomainReadsTheDefaults)
{
    EXPECT_EQ(prefs.style(), "aurora");
    EXPECT_EQ(prefs.palette(), "own");
    EXPECT_EQ(prefs.speed(), 0.9);
    EXPECT_EQ(prefs.brightness(), 0.8);
    EXPECT_EQ(prefs.density(), 0.7);
    EXPECT_FALSE(prefs.breathe());
    EXPECT_FALSE(prefs.mouse());
    EXPECT_FALSE(prefs.paused());
    EXPECT_EQ(prefs.strips("37D8832A-2D66-02CA-B9F7-8F30A301B230"), EdgeStrips());

    const auto native = prefs.nativeSettings();
    // The result can be empty, so the test has to stop here before it is dereferenced below.
    ASSERT_TRUE(native);
    EXPECT_EQ(native->style.id, "aurora");
    // The renderer's speed is the setting times the style's own speed, while the page gets the
    // plain 0.9. The expected value is written as a product so that it rounds the same way under
    // the exact comparison.
    EXPECT_EQ(native->speed, 0.9 * 0.6);
    EXPECT_EQ(native->brightness, 0.8);
    EXPECT_EQ(native->density, 0.7);
    EXPECT_EQ(native->palette.id, "own");
    EXPECT_FALSE(native->breathe);
    EXPECT_FALSE(native->mouse);
    EXPECT_EQ(native->fps, 24);

    const QVariantMap page = prefs.engineSettings();
    // QVariantMap keeps its keys sorted, hence the alphabetical list. Comparing the whole list
    // also catches a key that should not reach the page.
    EXPECT_EQ(page.keys(), (QStringList{"bright", "dens", "dpr", "fps", "mouse", "speed", "style"}));
    const auto expect = [&](const char* key, QVariant v) {
        // The type is compared as well because QVariant equality converts between number types: an
        // int 24 would pass as equal to 24.0.
        EXPECT_EQ(page.value(key).typeId(), v.typeId()) << key;
        EXPECT_EQ(page.value(key), v) << key;
    };
    expect("style", QString("aurora"));
    expect("speed", 0.9);
    expect("bright", 0.8);
    expect("dens", 0.7);
    expect("mouse", false);
    expect("fps", 24.0);
    expect("dpr", 1.0);
    EXPECT_TRUE(store.all().isEmpty()) << "reading writes nothing";
}

TEST_F(PrefsTest, StyleMustBeOneOfTheOfferedIdsExactly)
{
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(Prefs::styles().empty());
    for (const Prefs::Style& s : Prefs::styles()) {
        // Each offered id must also be one the native renderer can find.
        EXPECT_TRUE(glimfen::NativeStyle::find(s.id)) << s.id;
        prefs.setStyle(s.id);
        EXPECT_EQ(prefs.style(), s.id);
    }
    // An unoffered id, a wrong capital, a leading space and three values that are not texts: the
    // match is exact, with no trimming and no case folding.
    for (const char* stored : {R"("contour")", R"("Aurora")", R"(" mesh")", "5", "true", R"({"id":"mesh"})"}) {
        storeJson("style", stored);
        EXPECT_EQ(prefs.style(), "aurora") << stored;
        EXPECT_EQ(prefs.nativeSettings()->style.id, "aurora") << stored;
    }
    // The setter writes what it is given; the reading rule applies on the way back.
    prefs.setStyle("nonsense");
    EXPECT_EQ(store.text("style"), "nonsense");
    EXPECT_EQ(prefs.style(), "aurora");
}

TEST_F(PrefsTest, EveryStyleRemembersItsOwnPalette)
{
    prefs.setStyle("aurora");
    prefs.setPalette("ember");  // not offered by aurora
    // The palette is stored under the key of the style current at the time of the call, so
    // setStyle has to come before setPalette.
    EXPECT_EQ(store.text("palette.aurora"), "ember");
    EXPECT_EQ(prefs.palette(), "own");
    EXPECT_EQ(prefs.nativeSettings()->palette.id, "own");

    prefs.setPalette("dusk");
    prefs.setStyle("mesh");
    // Nothing is stored for mesh yet, and aurora's dusk does not carry over.
    EXPECT_EQ(prefs.palette(), "own");
    prefs.setPalette("tide");
    EXPECT_EQ(store.text("palette.mesh"), "tide");
    EXPECT_EQ(prefs.palette(), "tide");
    EXPECT_EQ(prefs.nativeSettings()->palette.id, "tide");
    prefs.setStyle("aurora");
    EXPECT_EQ(prefs.palette(), "dusk");
    EXPECT_EQ(prefs.nativeSettings()->palette.id, "dusk");

    // A style that reads as "aurora" uses aurora's palette key.
    storeJson("style", R"("contour")");
    EXPECT_EQ(prefs.palette(), "dusk");
    prefs.setPalette("tide");
    EXPECT_EQ(store.text("palette.aurora"), "tide");
    // Writing follows the style as it is read, so no key is made for the raw stored id.
    EXPECT_FALSE(store.object("palette.contour"));
}

// Any stored number is read as a double; anything else reads as the default.
TEST_F(PrefsTest, NumbersAreAnyStoredNumber)
{
    storeJson("speed", "2");
    prefs.setStyle("aurora");
    EXPECT_EQ(prefs.speed(), 2.0);
    // 2 times aurora's own speed of 0.6.
    EXPECT_EQ(prefs.nativeSettings()->speed, 1.2);
    EXPECT_EQ(prefs.engineSettings().value("speed"), 2.0);
    EXPECT_EQ(prefs.engineSettings().value("speed").typeId(), QMetaType::Double);

    // The last value is 2^53 + 1, which no double holds exactly, so it reads as the default rather
    // than as a rounded neighbour.
    for (const char* stored : {R"("2")", R"("fast")", "true", "null", "[2]", "{}", "9007199254740993"}) {
        storeJson("speed", stored);
        EXPECT_EQ(prefs.speed(), 0.9) << stored;
    }
    prefs.setSpeed(-3.5);
    EXPECT_EQ(store.number("speed"), -3.5) << "stored as given";
}

// Every stored number is taken in its range where it is read (setting_table.h): values a
// slider cannot reach but that are within reason go through; a huge value (which would
// make the simulations' work without end, or overflow the editor's field) or a negative
// one is taken at the end of the range; what is not a number reads as the default.
TEST_F(PrefsTest, EveryStoredNumberIsTakenInItsRange)
{
    prefs.setStyle("aurora"); // base speed 0.6, brightness 1
    struct Read {
        // Picks the expected value from the map below. "native fps" is not a stored key: it is the
        // renderer's reading of "fps", which has its own expected value.
        const char* key;
        // Called again for each case, so it reads what is stored at that moment.
        std::function<double()> value;
    };
    // Dividing the renderer's speed by 0.6 takes the style's own speed out again, so all three
    // speed reads share one expected value. Brightness needs no such step, as aurora's factor is
    // 1.
    const std::vector<Read> reads = {
        {"speed", [&] { return prefs.speed(); }},
        {"speed", [&] { return prefs.engineSettings().value("speed").toDouble(); }},
        {"speed", [&] { return prefs.nativeSettings()->speed / 0.6; }},
        {"brightness", [&] { return prefs.brightness(); }},
        {"brightness", [&] { return prefs.engineSettings().value("bright").toDouble(); }},
        {"brightness", [&] { return prefs.nativeSettings()->brightness; }},
        {"density", [&] { return prefs.density(); }},
        {"density", [&] { return prefs.engineSettings().value("dens").toDouble(); }},
        {"density", [&] { return prefs.nativeSettings()->density; }},
        {"fps", [&] { return prefs.engineSettings().value("fps").toDouble(); }},
        {"native fps", [&] { return double(prefs.nativeSettings()->fps); }},
        {"dpr", [&] { return prefs.engineSettings().value("dpr").toDouble(); }},
    };
    // stored JSON -> speed, brightness, density, fps (the page's), the renderer's fps
    // (whole numbers that a machine integer holds, else the default), dpr
    const struct {
        const char* stored;
        // The rows show the ranges: speed 0 to 10, brightness and density 0 to 4, fps 1 to 240,
        // dpr 0.25 to 4. A stored -3 thus gives 0, 0, 0, 1 and 0.25. For the renderer's fps, 1e12
        // fits a machine integer and is taken at 240, while 1e308 does not fit and gives the
        // default 24.
        double speed, brightness, density, fps, nativeFps, dpr;
    } cases[] = {
        {nullptr, 0.9, 0.8, 0.7, 24, 24, 1},
        {"1e308", 10, 4, 4, 240, 24, 4},
        {"-1e308", 0, 0, 0, 1, 24, 0.25},
        {"1e12", 10, 4, 4, 240, 240, 4},
        {"-300", 0, 0, 0, 1, 1, 0.25},
        {"-3", 0, 0, 0, 1, 1, 0.25},
        {"0", 0, 0, 0, 1, 1, 0.25},
        {"1.5", 1.5, 1.5, 1.5, 1.5, 24, 1.5},
        {"60", 10, 4, 4, 60, 60, 4},
        {"\"1e308\"", 0.9, 0.8, 0.7, 24, 24, 1},
        {"true", 0.9, 0.8, 0.7, 24, 24, 1},
        {"null", 0.9, 0.8, 0.7, 24, 24, 1},
        {"[5]", 0.9, 0.8, 0.7, 24, 24, 1},
    };
    for (const auto& c : cases) {
        for (const char* key : {"speed", "brightness", "density", "fps", "dpr"}) {
            // A null entry stands for an absent key, so the key is removed instead of written.
            if (c.stored)
                storeJson(key, c.stored);
            else
                store.remove(key);
        }
        const std::map<std::string, double> want = {{"speed", c.speed}, {"brightness", c.brightness},
                                                    {"density", c.density}, {"fps", c.fps},
                                                    {"native fps", c.nativeFps}, {"dpr", c.dpr}};
        // Several reads share a key, so the index in the message tells which one failed. The
        // comparison allows a few units of rounding, which the division by 0.6 needs.
        for (std::size_t i = 0; i < reads.size(); ++i)
            EXPECT_DOUBLE_EQ(reads[i].value(), want.at(reads[i].key))
                << reads[i].key << " (read " << i << "), stored " << (c.stored ? c.stored : "nothing");
    }
}

TEST_F(PrefsTest, FpsIsIntegralForTheRendererAndAnyNumberForThePage)
{
    // 30.5 is not cut down to 30 for the renderer but gives the default 24, while the page takes
    // it as it is. -5 is a whole number, so it passes for both and is then raised to 1.
    const struct {
        const char* stored;
        int native;
        double page;
    } cases[] = {
        {"30.5", 24, 30.5}, {"30", 30, 30.0},   {"30.0", 30, 30.0}, {"\"30\"", 24, 24.0},
        {"-5", 1, 1.0},     {"1e12", 240, 240}, {"true", 24, 24.0},
        // Whether the renderer may take it is decided on the stored number, before the
        // range: 240.5 and 0.5 are no whole numbers although 240 and 1 are.
        {"240.5", 24, 240}, {"0.5", 24, 1},
        // An integer that a double does not hold is a whole number but no number for the page.
        {"9007199254740993", 240, 24.0},
    };
    for (const auto& c : cases) {
        storeJson("fps", c.stored);
        EXPECT_EQ(prefs.nativeSettings()->fps, c.native) << c.stored;
        EXPECT_EQ(prefs.engineSettings().value("fps"), c.page) << c.stored;
    }
    storeJson("dpr", "2");
    EXPECT_EQ(prefs.engineSettings().value("dpr"), 2.0);
    storeJson("dpr", "\"2\"");
    EXPECT_EQ(prefs.engineSettings().value("dpr"), 1.0);
}

// A stored strips record's numbers are taken in their ranges as well; the record's
// strictness (a missing field gives the defaults) stays.
TEST_F(PrefsTest, StripNumbersAreTakenInTheirRanges)
{
    // Puts the same three numbers on all four edges. They are inserted as raw JSON, so a caller
    // can also pass a quoted text in place of a number.
    auto record = [](const char* width, const char* fade, const char* darkness) {
        std::string edge = std::string("{\"on\":true,\"width\":") + width + ",\"fade\":" + fade +
                           ",\"darkness\":" + darkness + "}";
        return "{\"left\":" + edge + ",\"right\":" + edge + ",\"top\":" + edge + ",\"bottom\":" + edge + "}";
    };
    const struct {
        const char* width;
        const char* fade;
        const char* darkness;
        // Width is held to 0 to 2800, fade to 0 to 1200 and darkness to 0 to 1. Values inside,
        // such as 179.9, come back unchanged.
        double w, f, d;
    } cases[] = {
        {"1e308", "1e308", "1e308", 2800, 1200, 1},
        {"-300", "-300", "-3", 0, 0, 0},
        {"-1e308", "-0.5", "-0.001", 0, 0, 0},
        {"179.9", "80", "0.257", 179.9, 80, 0.257},
        {"0", "0", "0", 0, 0, 0},
        {"2000", "900", "1", 2000, 900, 1},
    };
    for (const auto& c : cases) {
        storeJson("strips.X", record(c.width, c.fade, c.darkness).c_str());
        const EdgeStrips read = prefs.strips("X");
        for (EdgeStrips::Edge e : EdgeStrips::allCases) {
            EXPECT_EQ(read[e].width, c.w) << c.width;
            EXPECT_EQ(read[e].fade, c.f) << c.fade;
            EXPECT_EQ(read[e].darkness, c.d) << c.darkness;
            EXPECT_TRUE(read[e].on);
        }
    }
    storeJson("strips.X", record("\"1e308\"", "80", "1").c_str());
    EXPECT_EQ(prefs.strips("X"), EdgeStrips()) << "a text is no number: the defaults";
}

TEST_F(PrefsTest, BudgetIsAutoOffOrAPercent)
{
    // stored JSON -> percent on a software GL, on a GPU
    const struct {
        const char* stored;
        // Auto means 25 percent on a software GL and no limit value (0) on a GPU. A positive
        // number counts, also when stored as a text, unlike for speed. Zero, negative numbers and
        // texts such as "40%" fall back to auto; only "off" gives 0 on both.
        double software, gpu;
    } cases[] = {
        {nullptr, 25, 0},  {"\"auto\"", 25, 0}, {"\"off\"", 0, 0},    {"40", 40, 40},
        {"\"40\"", 40, 40}, {"12.5", 12.5, 12.5}, {"0", 25, 0},         {"-10", 25, 0},
        {"\"40%\"", 25, 0}, {"true", 25, 0},     {"\"\"", 25, 0},
    };
    for (const auto& c : cases) {
        // The absent case has to stay first: it removes nothing and relies on the key not having
        // been written yet.
        if (c.stored)
            storeJson("budget", c.stored);
        EXPECT_EQ(prefs.budgetPercent(true), c.software) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(prefs.budgetPercent(false), c.gpu) << (c.stored ? c.stored : "absent");
    }
}

TEST_F(PrefsTest, BooleansUseTheBooleanReading)
{
    // Numbers other than zero are true, even 0.5. A text that is no known yes, an object and null
    // are false.
    const struct {
        const char* stored;
        bool value;
    } cases[] = {
        {"true", true}, {"false", false}, {"1", true},      {"0", false},   {"0.5", true},
        {"\"YES\"", true}, {"\"no\"", false}, {"\"maybe\"", false}, {"{}", false}, {"null", false},
    };
    for (const auto& c : cases) {
        storeJson("breathe", c.stored);
        storeJson("mouse", c.stored);
        storeJson("paused", c.stored);
        EXPECT_EQ(prefs.breathe(), c.value) << c.stored;
        EXPECT_EQ(prefs.mouse(), c.value) << c.stored;
        EXPECT_EQ(prefs.paused(), c.value) << c.stored;
        EXPECT_EQ(prefs.nativeSettings()->mouse, c.value) << c.stored;
        EXPECT_EQ(prefs.engineSettings().value("mouse"), c.value) << c.stored;
    }
    prefs.setBreathe(true);
    prefs.setPaused(true);
    EXPECT_EQ(store.object("breathe"), QJsonValue(true));
    EXPECT_TRUE(prefs.nativeSettings()->breathe);
    EXPECT_EQ(prefs.engineSettings().size(), 7) << "no breathe or paused for the page";
}

TEST_F(PrefsTest, StripsAreStoredPerScreenAndDecodedStrictly)
{
    EdgeStrips s;
    // Width and fade are not named here and keep the defaults of the edge's type.
    s.bottom = {.on = true, .darkness = 0.5};
    s.left = {true, 240.25, 12, 0.8};
    prefs.setStrips(s, "screen-A");
    EXPECT_EQ(prefs.strips("screen-A"), s);
    EXPECT_EQ(prefs.strips("screen-B"), EdgeStrips());
    ASSERT_TRUE(store.data("strips.screen-A"));
    EXPECT_TRUE(store.data("strips.screen-A")->isObject()) << "stored as the record's own JSON";

    const std::string record = R"({"left":{"on":true,"width":1,"fade":2,"darkness":1},
        "right":{"on":true,"width":1,"fade":2,"darkness":1},"top":{"on":true,"width":1,"fade":2,"darkness":1},
        "bottom":{"on":true,"width":1,"fade":2,"darkness":1},"version":3})";
    storeJson("strips.X", record.c_str());
    EXPECT_TRUE(prefs.strips("X").top.on) << "extra keys are ignored";

    const std::string noFade = R"({"left":{"on":true,"width":1,"fade":2,"darkness":1},
        "right":{"on":true,"width":1,"darkness":1},"top":{"on":true,"width":1,"fade":2,"darkness":1},
        "bottom":{"on":true,"width":1,"fade":2,"darkness":1}})";
    storeJson("strips.X", noFade.c_str());
    // Only the right edge lacks its fade, yet the whole record is refused, including the three
    // complete edges.
    EXPECT_EQ(prefs.strips("X"), EdgeStrips());
    // The record's JSON stored as a text is not data.
    store.setText("strips.X", record);
    EXPECT_EQ(prefs.strips("X"), EdgeStrips());

    // A record that cannot be encoded leaves the stored one in place.
    EdgeStrips bad = s;
    // JSON has no infinity, so this record has no stored form.
    bad.top.width = std::numeric_limits<double>::infinity();
    prefs.setStrips(bad, "screen-A");
    EXPECT_EQ(prefs.strips("screen-A"), s);
}

TEST_F(PrefsTest, EveryGetterReadsTheStoreAfresh)
{
    // A second store on the same file; its writes and its removal must show through the first one
    // without any call to reload.
    DefaultsStore elsewhere(folder.file().string());
    Prefs other(elsewhere);
    other.setStyle("snow");
    other.setPaused(true);
    other.setSpeed(1.5);
    EXPECT_EQ(prefs.style(), "snow");
    EXPECT_TRUE(prefs.paused());
    EXPECT_EQ(prefs.nativeSettings()->speed, 1.5 * glimfen::NativeStyle::find("snow")->speed);
    elsewhere.remove("style");
    EXPECT_EQ(prefs.style(), "aurora");
}
