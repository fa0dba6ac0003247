// The edge-strips editor's model over fake screens and windows with a store in a temporary
// folder, and the screen tile's drawing read back from an image.

#include <cstdint>
#include <gtest/gtest.h>

#include <QImage>
#include <QQmlEngine>
#include <QJsonObject>
#include <QQuickView>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/look/brand.h"
#include "app/look/views/brand_colours.h"
#include "app/look/views/symbol_provider.h"
#include "app/panel/panel_actions.h"
#include "app/strips/views/screen_tile.h"
#include "app/strips/strips_model.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"
#include "view_items.h"

using namespace glimfen;

namespace {

struct FakeDesktop final : StripsDesktop {
    std::vector<Screen> connected;
    std::optional<GlobalPoint> at;
    std::vector<std::uint32_t> windows;
    std::vector<std::pair<std::size_t, EdgeStrips>> sent;
    std::vector<Screen> screens() override { return connected; }
    std::optional<GlobalPoint> pointer() override { return at; }
    std::vector<std::uint32_t> windowScreens() override { return windows; }
    void setWindowStrips(std::size_t w, const EdgeStrips& s) override { sent.emplace_back(w, s); }
};

struct Fixture {
    QTemporaryDir dir;
    DefaultsStore store{(dir.path() + QStringLiteral("/desktop.json")).toStdString()};
    Prefs prefs{store};
    FakeDesktop desktop;
};

EdgeStrips leftOn(double width)
{
    EdgeStrips s;
    s[EdgeStrips::Edge::left].on = true;
    s[EdgeStrips::Edge::left].width = width;
    return s;
}

QStringList names(const StripsModel& m)
{
    QStringList out;
    for (const auto& s : m.screens())
        out << s.id + QLatin1Char('=') + s.name;
    return out;
}

} // namespace

TEST(StripsModel, ScreensSelectionAndStoring)
{
    // One screen: "Monitor", selected, nothing written by selecting.
    {
        Fixture f;
        f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}};
        StripsModel m(f.prefs, f.desktop);
        EXPECT_EQ(names(m), QStringList{"A=Monitor"});
        EXPECT_EQ(m.screenID(), QStringLiteral("A"));
        EXPECT_TRUE(f.store.all().isEmpty());
    }
    // Side by side, the main screen on the right: map order by left edge.
    {
        Fixture f;
        f.desktop.connected = {{"R", 1, {1920, 0, 1280, 1024}}, {"L", 2, {0, 0, 1920, 1080}}};
        StripsModel m(f.prefs, f.desktop);
        EXPECT_EQ(names(m), (QStringList{"L=Monitor 1", "R=Monitor 2"}));
        EXPECT_EQ(m.screenID(), QStringLiteral("R")); // no pointer: the main screen
    }
    // Stacked with equal left edges: the higher one first (y up).
    {
        Fixture f;
        f.desktop.connected = {{"LOW", 1, {0, 0, 1920, 1080}}, {"HIGH", 2, {0, 1080, 1920, 1080}}};
        f.desktop.at = GlobalPoint{100, 100};
        StripsModel m(f.prefs, f.desktop);
        EXPECT_EQ(names(m), (QStringList{"HIGH=Monitor 1", "LOW=Monitor 2"}));
        EXPECT_EQ(m.screenID(), QStringLiteral("LOW")); // under the pointer
    }
    // A refresh that keeps the selected screen changes nothing, even when it moved.
    {
        Fixture f;
        f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}, {"B", 2, {1920, 0, 1920, 1080}}};
        f.desktop.at = GlobalPoint{2000, 10};
        StripsModel m(f.prefs, f.desktop);
        m.setStrips(leftOn(300));
        f.desktop.connected[1].frame = {-1920, 0, 1920, 1080};
        f.desktop.at = GlobalPoint{10, 10};
        m.refreshScreens();
        EXPECT_EQ(m.screenID(), QStringLiteral("B"));
        EXPECT_EQ(m.strips(), leftOn(300));
        EXPECT_EQ(names(m), (QStringList{"B=Monitor 1", "A=Monitor 2"}));
    }
    // The selected screen unplugged, the pointer on another: that one, its strips, no write.
    {
        Fixture f;
        f.prefs.setStrips(leftOn(222), "A");
        f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}, {"B", 2, {1920, 0, 1920, 1080}}};
        f.desktop.at = GlobalPoint{2000, 10};
        StripsModel m(f.prefs, f.desktop);
        EXPECT_EQ(m.screenID(), QStringLiteral("B"));
        const QJsonObject before = f.store.all();
        f.desktop.connected.pop_back();
        f.desktop.at = GlobalPoint{10, 10};
        m.refreshScreens();
        EXPECT_EQ(m.screenID(), QStringLiteral("A"));
        EXPECT_EQ(m.strips(), leftOn(222));
        EXPECT_EQ(f.store.all(), before);
    }
    // No screens: empty id, a 0 × 0 map, edits not stored.
    {
        Fixture f;
        StripsModel m(f.prefs, f.desktop);
        EXPECT_TRUE(m.screenID().isEmpty());
        EXPECT_EQ(m.mapSize(384, 160), QSizeF(0, 0));
        m.setStripOn(0, true);
        EXPECT_TRUE(f.store.all().isEmpty());
    }
    // Selecting never writes; the first toggle does, and every window gets its own strips.
    {
        Fixture f;
        f.prefs.setStrips(leftOn(90), "B");
        f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}, {"B", 2, {1920, 0, 1920, 1080}}};
        f.desktop.windows = {2, 1, 7}; // window 2's screen is gone
        StripsModel m(f.prefs, f.desktop);
        m.setScreenID(QStringLiteral("B"));
        m.setScreenID(QStringLiteral("A"));
        m.setScreenID(QStringLiteral("A"));
        EXPECT_FALSE(f.store.object("strips.A").has_value());
        EXPECT_TRUE(f.desktop.sent.empty());
        m.setStripOn(2, true); // top of A
        EXPECT_TRUE(f.store.object("strips.A").has_value());
        ASSERT_EQ(f.desktop.sent.size(), 2u);
        EXPECT_EQ(f.desktop.sent[0].first, 0u);
        EXPECT_EQ(f.desktop.sent[0].second, leftOn(90));  // B's own, from the store
        EXPECT_EQ(f.desktop.sent[1].first, 1u);
        EXPECT_TRUE(f.desktop.sent[1].second[EdgeStrips::Edge::top].on);
    }
    // Two connected screens with the same stable id share one record.
    {
        Fixture f;
        f.desktop.connected = {{"TWIN", 1, {0, 0, 1920, 1080}}, {"TWIN", 2, {1920, 0, 1920, 1080}}};
        f.desktop.windows = {1, 2};
        StripsModel m(f.prefs, f.desktop);
        EXPECT_EQ(names(m), (QStringList{"TWIN=Monitor 1", "TWIN=Monitor 2"}));
        m.setStripWidth(1, 333);
        ASSERT_EQ(f.desktop.sent.size(), 2u);
        EXPECT_EQ(f.desktop.sent[0].second, f.desktop.sent[1].second);
    }
}

TEST(StripsModel, MapAndTexts)
{
    Fixture f;
    // 1920 × 1080 at the origin and a 1280 × 1024 screen to its right, lower edges aligned.
    f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}, {"B", 2, {1920, 0, 1280, 1024}}};
    StripsModel m(f.prefs, f.desktop);
    const double s = std::min(384.0 / 3200, 160.0 / 1080); // 0.12
    EXPECT_EQ(m.mapSize(384, 160), QSizeF(s * 3200, s * 1080));
    const QVariantList tiles = m.mapTiles(384, 160);
    ASSERT_EQ(tiles.size(), 2);
    const QVariantMap a = tiles[0].toMap(), b = tiles[1].toMap();
    EXPECT_DOUBLE_EQ(a["x"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(a["y"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(a["w"].toDouble(), s * 1920 - 4);
    EXPECT_DOUBLE_EQ(b["x"].toDouble(), s * 1920 + 2);
    EXPECT_DOUBLE_EQ(b["y"].toDouble(), s * (1080 - 1024) + 2); // y measured from the union's top
    EXPECT_DOUBLE_EQ(b["h"].toDouble(), s * 1024 - 4);

    EXPECT_EQ(StripsModel::pointsText(179.9), QStringLiteral("179 pt"));
    EXPECT_EQ(StripsModel::pointsText(80), QStringLiteral("80 pt"));
    EXPECT_EQ(StripsModel::percentText(0.257), QStringLiteral("26%"));
    EXPECT_EQ(StripsModel::percentText(1.0), QStringLiteral("100%"));
}

// What another program stored shows within the sliders' reach, never as 1e308 pt or -300%.
TEST(StripsModel, HostileStoredNumbersShowInRange)
{
    Fixture f;
    f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}};
    QJsonObject edge{{"on", true}, {"width", 1e308}, {"fade", -300.0}, {"darkness", -3.0}};
    f.store.setObject("strips.A", QJsonObject{{"left", edge}, {"right", edge}, {"top", edge}, {"bottom", edge}});
    StripsModel m(f.prefs, f.desktop);
    for (const QVariant& e : m.edges()) {
        const QVariantMap t = e.toMap();
        EXPECT_EQ(t["widthText"].toString(), QStringLiteral("2800 pt"));
        EXPECT_EQ(t["fadeText"].toString(), QStringLiteral("0 pt"));
        EXPECT_EQ(t["darknessText"].toString(), QStringLiteral("0%"));
    }
}

TEST(StripsModel, EveryEditNotifiesTheEdgesAndTheMap)
{
    Fixture f;
    f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}, {"B", 2, {1920, 0, 1920, 1080}}};
    StripsModel m(f.prefs, f.desktop);
    m.setScreenID(QStringLiteral("A"));
    QSignalSpy edges(&m, &StripsModel::stripsChanged), map(&m, &StripsModel::mapChanged);
    m.setStripOn(1, true);
    m.setStripWidth(1, 179.9);
    m.setStripDarkness(1, 0.257);
    EXPECT_EQ(edges.count(), 3);
    EXPECT_EQ(map.count(), 3);
    const QVariantMap right = m.edges()[1].toMap();
    EXPECT_TRUE(right["on"].toBool());
    EXPECT_EQ(right["name"].toString(), QStringLiteral("Right edge"));
    EXPECT_EQ(right["widthText"].toString(), QStringLiteral("179 pt"));
    EXPECT_EQ(right["darknessText"].toString(), QStringLiteral("26%"));
    // The selected screen's tile shows the edit; selecting another moves the outline.
    auto tile = [&](int i) { return m.currentMapTiles()[i].toMap(); };
    EXPECT_TRUE(tile(0)["selected"].toBool());
    EXPECT_TRUE(tile(0)["strips"].toList()[1].toMap()["on"].toBool());
    m.setScreenID(QStringLiteral("B"));
    EXPECT_EQ(map.count(), 5); // the selection and the loaded strips
    EXPECT_TRUE(tile(1)["selected"].toBool());
    EXPECT_FALSE(m.edges()[1].toMap()["on"].toBool()); // B's own strips
    m.setMapBounds(QSizeF(200, 100));
    EXPECT_EQ(map.count(), 6);
    EXPECT_EQ(m.currentMapSize(), m.mapSize(200, 100));
}

TEST(StripsView, TheRealViewEditsTheSelectedScreen)
{
    Fixture f;
    f.desktop.connected = {{"A", 1, {0, 0, 1920, 1080}}, {"B", 2, {1920, 0, 1920, 1080}}};
    f.desktop.windows = {1, 2};
    StripsModel m(f.prefs, f.desktop);
    PanelActions actions;
    BrandColours brand{true};
    BrandColours::provide(&brand);
    QQuickView view;
    prepareEngine(*view.engine());
    view.setInitialProperties({{QStringLiteral("editor"), QVariant::fromValue<QObject*>(&m)},
                               {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)}});
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/StripsView.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    using glimfen::testing::findItem;
    QQuickItem* root = view.rootObject();
    ASSERT_NE(findItem(root, QStringLiteral("screenTile-A")), nullptr);
    ASSERT_NE(findItem(root, QStringLiteral("screenTile-B")), nullptr);

    // The left edge's switch: stored for A (the main screen), sent to A's window.
    QQuickItem* left = findItem(root, QStringLiteral("edgeSwitch0"));
    ASSERT_NE(left, nullptr);
    glimfen::testing::clickItem(view, left);
    EXPECT_TRUE(m.strips()[EdgeStrips::Edge::left].on);
    EXPECT_TRUE(f.store.object("strips.A").has_value());
    EXPECT_TRUE(left->property("checked").toBool());
    // A change from elsewhere shows at once, with its width text.
    m.setStripWidth(0, 179.9);
    QQuickItem* width = findItem(root, QStringLiteral("width0"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(findItem(width, QStringLiteral("valueText"))->property("text").toString(), QStringLiteral("179 pt"));
    // Selecting B on the map shows B's own strips.
    glimfen::testing::clickItem(view, findItem(root, QStringLiteral("screenTile-B")));
    EXPECT_EQ(m.screenID(), QStringLiteral("B"));
    EXPECT_FALSE(left->property("checked").toBool());
}

TEST(ScreenTile, DrawsStripsScaledToTheTile)
{
    auto render = [](const EdgeStrips& strips, bool selected) {
        QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        // A 2000-point-wide screen on a 200-point tile: k = 0.1.
        ScreenTile::draw(p, 200, 120, 2000, strips, QString(), false, selected, false);
        return img;
    };
    EdgeStrips left;
    left[EdgeStrips::Edge::left] = {true, 300, 200, 1.0}; // dark over 30 px, fading over 20
    const QImage plain = render(EdgeStrips(), false), strip = render(left, false);
    auto lum = [](const QImage& i, int x) { return qGray(i.pixel(x, 60)); };
    EXPECT_LT(lum(strip, 10), 5);                          // dark over the width
    EXPECT_LT(lum(strip, 28), 5);
    EXPECT_GT(lum(strip, 42), lum(strip, 32));             // fading over the fade
    EXPECT_LT(lum(strip, 42), lum(plain, 42));
    EXPECT_EQ(strip.pixel(100, 60), plain.pixel(100, 60)); // the middle is clear
    EXPECT_EQ(strip.pixel(180, 60), plain.pixel(180, 60));

    EdgeStrips nothing;
    nothing[EdgeStrips::Edge::top] = {true, 0, 0, 1.0};    // depth 0: nothing visible
    EXPECT_EQ(render(nothing, false), plain);

    const QImage sel = render(EdgeStrips(), true);
    EXPECT_EQ(QColor(sel.pixel(100, 1)).rgb(), Brand::teal().rgb()); // the selected outline
    EXPECT_NE(QColor(plain.pixel(100, 1)).rgb(), Brand::teal().rgb());
}
