/*
 * Checks the settings for the four screen-edge strips and the three forms they are turned into:
 * the compact text for the page, the float vectors for the shader, and the stored JSON object. The
 * page text leaves out strips that are off, the shader gets their sizes with a darkness of 0, and
 * the stored form keeps every field. Decoding needs all four edges with all four fields of the
 * right kind. The number formatter behind the page text is tested on its own, with chosen values
 * and with random ones.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "settings/edge_strips.h"

using glimfen::EdgeStrips;
using glimfen::Float4;
using Edge = EdgeStrips::Edge;

namespace {

// Text that doesn't parse gives an empty object, so a slip in a literal shows up as a failed
// decode.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// The same 180 appears as 180, 180.0 and 1.8e2, so decoding must not depend on the notation. The
// right strip equals a default one.
const char* kFull = R"({"left":{"on":true,"width":120,"fade":40.5,"darkness":0.35},
    "right":{"on":false,"width":180,"fade":80,"darkness":1},
    "top":{"on":false,"width":180.0,"fade":80.0,"darkness":1.0},
    "bottom":{"on":true,"width":1.8e2,"fade":80,"darkness":0.5}})";

} // namespace

TEST(EdgeStrips, DefaultsAreFourIdenticalStripsThatAreOff)
{
    const EdgeStrips d;
    for (Edge e : EdgeStrips::allCases)
        EXPECT_EQ(d[e], (EdgeStrips::Strip{false, 180, 80, 1.0}));
    EXPECT_EQ(d.json(), "{}");
    const auto v = d.shaderValues();
    // The vectors hold widths, fades and darknesses, with the components in the order left, right,
    // top, bottom.
    EXPECT_EQ(v.w, (Float4{180, 180, 180, 180}));
    EXPECT_EQ(v.s, (Float4{80, 80, 80, 80}));
    EXPECT_EQ(v.o, (Float4{0, 0, 0, 0}));
    // Fields that a designated initializer leaves out keep the defaults of the struct, not zero.
    const EdgeStrips::Strip made{.on = true, .darkness = 0.5};
    EXPECT_EQ(made.width, 180);
    EXPECT_EQ(made.fade, 80);
}

TEST(EdgeStrips, EdgesHaveFixedIdsNamesAndOrder)
{
    const char* ids[] = {"left", "right", "top", "bottom"};
    const char* names[] = {"Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        const Edge e = EdgeStrips::allCases[std::size_t(i)];
        EXPECT_STREQ(EdgeStrips::id(e), ids[i]);
        EXPECT_STREQ(EdgeStrips::name(e), names[i]);
        EXPECT_EQ(EdgeStrips::edge(ids[i]), e);
    }
    // Ids match exactly: neither a capital letter nor a trailing blank is forgiven.
    for (const char* other : {"Left", "", "middle", "left "})
        EXPECT_FALSE(EdgeStrips::edge(other)) << other;

    EdgeStrips s;
    // Indexing by edge gives access to the same strips as the named members, so a change made one
    // way is seen the other way.
    s[Edge::top].on = true;
    s[Edge::right].width = 7;
    EXPECT_TRUE(s.top.on);
    EXPECT_EQ(s.right.width, 7);
    EXPECT_FALSE(s.left.on || s.bottom.on);
    EXPECT_NE(s, EdgeStrips());
}

TEST(EdgeStrips, PageFormListsOnlyStripsThatAreOnInEdgeOrder)
{
    EdgeStrips bottom;
    bottom.bottom = {.on = true, .darkness = 0.5};
    // The three numbers are width, fade and darkness. There is no entry for on, since being listed
    // already says so.
    EXPECT_EQ(bottom.json(), R"({"bottom":[180.0,80.0,0.5]})");
    const auto v = bottom.shaderValues();
    EXPECT_EQ(v.o, (Float4{0, 0, 0, 0.5f}));

    EdgeStrips left;
    left.left.on = true;
    EXPECT_EQ(left.json(), R"({"left":[180.0,80.0,1.0]})");

    EdgeStrips two;
    // Top is set before left, yet left must be written first.
    two.top = {true, 0.1, 1e-5, 0.35};
    two.left = {true, 1e20, 123456.789, 0};
    EXPECT_EQ(two.json(), R"({"left":[1e+20,123456.789,0.0],"top":[0.1,1e-05,0.35]})");
}

TEST(EdgeStrips, ShaderValuesKeepWidthsOfStripsThatAreOff)
{
    EdgeStrips s;
    s.left = {false, 10.1, 20, 0.7};
    s.right = {true, 30, 40.25, 0.3};
    s.top = {false, 50, 60, 0.9};
    // A darkness of 1.5 is passed on as it is, without being cut to 1.
    s.bottom = {true, 70, 80, 1.5};
    const auto v = s.shaderValues();
    EXPECT_EQ(v.w, (Float4{10.1f, 30, 50, 70}));
    EXPECT_EQ(v.s, (Float4{20, 40.25f, 60, 80}));
    // Left and top have a darkness of 0.7 and 0.9 but are off, so they arrive as 0.
    EXPECT_EQ(v.o, (Float4{0, 0.3f, 0, 1.5f}));
}

TEST(EdgeStrips, PageNumbersAreShortestRoundTripTexts)
{
    // Whole numbers keep a .0, and exponents have at least two digits. The change to an exponent
    // is pinned at both ends: 0.0001 is written out but 0.00001 is not, and 2^54 =
    // 18014398509481984 is written out while the next double, 4 higher, is not.
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {180, "180.0"},        {0.35, "0.35"},
        {0, "0.0"},            {-0.0, "-0.0"},
        {-2.5, "-2.5"},        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},    {0.00001, "1e-05"},
        {0.000123, "0.000123"}, {1.5e-7, "1.5e-07"},
        {9007199254740992.0, "9007199254740992.0"}, {18014398509481984.0, "18014398509481984.0"},
        {18014398509481988.0, "1.8014398509481988e+16"}, {1e300, "1e+300"},
        {5e-324, "5e-324"},    {1234567.0, "1234567.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glimfen::pageNumberText(c.v), c.text) << c.text;

    // Every finite double reads back from its text bit for bit.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaN lie outside what the formatter is tested for, so such bit patterns
        // are skipped.
        if (!std::isfinite(v))
            continue;
        const std::string t = glimfen::pageNumberText(v);
        double back = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), back);
        // The end pointer shows that the whole text was consumed, not just a leading part that
        // happens to be a number.
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << t;
        // Comparing bytes also tells -0.0 from 0.0, which == would not.
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << t;
    }
}

TEST(EdgeStrips, StoredFormRoundTripsAndDecodesAnyNotation)
{
    const auto decoded = EdgeStrips::decode(json(kFull));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->left, (EdgeStrips::Strip{true, 120, 40.5, 0.35}));
    EXPECT_EQ(decoded->bottom, (EdgeStrips::Strip{true, 180, 80, 0.5}));
    // Written out in full in the text, this strip must still equal one that was never touched.
    EXPECT_EQ(decoded->right, EdgeStrips::Strip{});

    const auto encoded = decoded->encoded();
    ASSERT_TRUE(encoded);
    // A QJsonObject keeps its keys sorted, so this order is alphabetical and not the order of the
    // edges.
    EXPECT_EQ(encoded->keys(), (QStringList{"bottom", "left", "right", "top"}));
    EXPECT_EQ(encoded->value("left").toObject().keys(), (QStringList{"darkness", "fade", "on", "width"}));
    // Through the text of the stored form, too.
    const QByteArray text = QJsonDocument(*encoded).toJson();
    EXPECT_EQ(EdgeStrips::decode(QJsonDocument::fromJson(text).object()), decoded);
}

TEST(EdgeStrips, DecodingIsStrict)
{
    QJsonObject full = json(kFull).toObject();
    // Works on a copy, so the complete object stays intact for the next case. The inner object has
    // to be inserted again, because value() returns a copy of it.
    const auto without = [&](const char* edge, const char* field) {
        QJsonObject o = full;
        QJsonObject s = o.value(edge).toObject();
        s.remove(field);
        o.insert(edge, s);
        return o;
    };
    // Replaces the field, or adds it if the strip has none by that name.
    const auto with = [&](const char* edge, const char* field, QJsonValue v) {
        QJsonObject o = full;
        QJsonObject s = o.value(edge).toObject();
        s.insert(field, v);
        o.insert(edge, s);
        return o;
    };
    QJsonObject extra = full;
    extra.insert("version", 2);
    // Unknown keys are ignored both beside the edges and inside a strip. Strictness concerns the
    // required fields alone.
    EXPECT_TRUE(EdgeStrips::decode(extra));
    EXPECT_TRUE(EdgeStrips::decode(with("top", "colour", "red")));

    QJsonObject noBottom = full;
    noBottom.remove("bottom");
    // Nothing is converted: 1 is not a bool, the text 180 is not a number, and a string holding
    // the complete JSON is not an object. One bad or missing field fails the whole decode and
    // isn't replaced by its default.
    const QJsonValue failing[] = {
        without("right", "darkness"),
        without("left", "on"),
        without("top", "fade"),
        without("bottom", "width"),
        noBottom,
        with("left", "on", 1),
        with("left", "on", "true"),
        with("right", "width", "180"),
        with("top", "darkness", QJsonValue::Null),
        with("bottom", "fade", QJsonArray{80}),
        QJsonObject{{"left", 1}, {"right", 1}, {"top", 1}, {"bottom", 1}},
        QJsonValue("{}"),
        QJsonValue(QString::fromUtf8(QJsonDocument(full).toJson())),
        QJsonArray{full},
        QJsonValue(),
        QJsonObject(),
    };
    // The value is wrapped in an array for the message because a QJsonDocument can hold only an
    // object or an array.
    for (const QJsonValue& v : failing)
        EXPECT_FALSE(EdgeStrips::decode(v)) << QJsonDocument(QJsonArray{v}).toJson().toStdString();
}

TEST(EdgeStrips, EncodingFailsOnlyForNumbersThatAreNotFinite)
{
    EdgeStrips s;
    EXPECT_TRUE(s.encoded());
    // The strip is off, and its fade still counts: one number that JSON can't express is enough to
    // refuse the whole object.
    s.top.fade = std::nan("");
    EXPECT_FALSE(s.encoded());
    // The fade is repaired first, so the next failure can come only from the infinity at the
    // bottom.
    s.top.fade = 80;
    s.bottom.darkness = INFINITY;
    EXPECT_FALSE(s.encoded());
}
