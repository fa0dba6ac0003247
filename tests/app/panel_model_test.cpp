// The panel model against a fake desktop and a store in a temporary folder, start at login
// through real autostart files, and the panel's QML on the offscreen platform.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/panel/autostart_entry.h"
#include "app/look/views/brand_colours.h"
#include "app/look/views/symbol_provider.h"
#include "app/panel/panel_actions.h"
#include "app/panel/panel_model.h"
#include "app/panel/still_reasons.h"
#include "app/panel/views/thumbnails.h"
#include "app/panel/views/tile_picture.h"
#include "desktop/x11/icon_windows.h"
#include "engine/catalogue.h"
#include "feed_server.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"
#include "view_items.h"

using namespace glimfen;
namespace fs = std::filesystem;

namespace {

struct FakeDesktop final : PanelDesktop {
    int applies = 0;
    int runningPasses = 0;
    QStringList reasons;
    void applyPrefs() override { ++applies; }
    void updateRunning() override { ++runningPasses; }
    QStringList stillReasons() override { return reasons; }
};

struct FakeLogin final : LoginItem {
    bool on = false;
    bool refuse = false;
    bool enabled() const override { return on; }
    bool enable(QString* why) override
    {
        if (refuse) {
            *why = QStringLiteral("refused");
            return false;
        }
        on = true;
        return true;
    }
    bool disable(QString*) override
    {
        on = false;
        return true;
    }
};

struct Fixture {
    QTemporaryDir dir;
    DefaultsStore store{(dir.path() + QStringLiteral("/desktop.json")).toStdString()};
    Prefs prefs{store};
    FakeDesktop desktop;
    FakeLogin* login = nullptr;

    std::unique_ptr<PanelModel> model()
    {
        auto l = std::make_unique<FakeLogin>();
        login = l.get();
        return std::make_unique<PanelModel>(prefs, desktop, std::move(l));
    }
    bool stored(const char* key) const { return store.object(key).has_value(); }
};

} // namespace

TEST(PanelModel, ChangeHandlers)
{
    // The palette already held: nothing written, nothing applied.
    {
        Fixture f;
        f.prefs.setStyle("aurora");
        f.prefs.setPalette("dusk");
        auto m = f.model();
        m->setPalette(QStringLiteral("dusk"));
        EXPECT_EQ(f.desktop.applies, 0);
        m->setPalette(QStringLiteral("tide"));
        EXPECT_EQ(f.desktop.applies, 1);
        EXPECT_EQ(f.store.text("palette.aurora"), "tide");
    }
    // A → B where B last used "tide": palette "tide", one apply.
    {
        Fixture f;
        f.prefs.setStyle("aurora");
        f.store.setText("palette.stars", "tide");
        auto m = f.model();
        QSignalSpy paletteSpy(m.get(), &PanelModel::paletteChanged);
        m->setStyle(QStringLiteral("stars"));
        EXPECT_EQ(m->palette(), QStringLiteral("tide"));
        EXPECT_EQ(f.desktop.applies, 1);
        EXPECT_EQ(paletteSpy.count(), 1);
        EXPECT_EQ(f.store.text("style"), "stars");
    }
    // No stored palette: "own", and no palette key written.
    {
        Fixture f;
        auto m = f.model();
        m->setStyle(QStringLiteral("snow"));
        EXPECT_EQ(m->palette(), QStringLiteral("own"));
        EXPECT_FALSE(f.stored("palette.snow"));
        EXPECT_EQ(f.desktop.applies, 1);
    }
    // Paused: updateRunning only.
    {
        Fixture f;
        auto m = f.model();
        m->setPaused(true);
        m->setPaused(false);
        EXPECT_EQ(f.desktop.runningPasses, 2);
        EXPECT_EQ(f.desktop.applies, 0);
        EXPECT_EQ(f.store.boolean("paused"), false);
    }
    // Every assignment of a slider writes and applies, also a repeated value (a drag).
    {
        Fixture f;
        auto m = f.model();
        QSignalSpy changed(m.get(), &PanelModel::settingChanged);
        for (double v : {0.5, 0.55, 0.55, 0.6})
            m->assign(QStringLiteral("speed"), v);
        EXPECT_EQ(f.desktop.applies, 4);
        EXPECT_EQ(changed.count(), 4);
        EXPECT_EQ(f.store.number("speed"), 0.6);
        EXPECT_EQ(m->setting(QStringLiteral("speed")), QVariant(0.6));
        m->assign(QStringLiteral("brightness"), 0.4);
        m->assign(QStringLiteral("density"), 1); // QML hands a whole number as an int
        m->assign(QStringLiteral("breathe"), true);
        m->assign(QStringLiteral("mouse"), true);
        EXPECT_EQ(f.desktop.applies, 8);
        EXPECT_EQ(f.desktop.runningPasses, 0);
        EXPECT_EQ(f.store.number("brightness"), 0.4);
        EXPECT_EQ(f.store.number("density"), 1.0);
        EXPECT_EQ(m->setting(QStringLiteral("density")).typeId(), QMetaType::Double);
        EXPECT_EQ(f.store.boolean("breathe"), true);
        EXPECT_EQ(f.store.boolean("mouse"), true);
    }
    // What the panel has no control for, or a value not of the setting's kind, is refused:
    // nothing shown, stored or applied.
    {
        Fixture f;
        auto m = f.model();
        QSignalSpy changed(m.get(), &PanelModel::settingChanged);
        const std::pair<const char*, QVariant> refused[] = {
            {"saverWanted", true}, {"style", QStringLiteral("snow")}, {"palette.aurora", QStringLiteral("dusk")},
            {"nonsense", 1.0},     {"speed", QStringLiteral("0.5")},  {"speed", true},
            {"breathe", 1},        {"paused", QVariant()},
        };
        for (const auto& [key, value] : refused)
            m->assign(QString::fromLatin1(key), value);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(f.desktop.applies + f.desktop.runningPasses, 0);
        EXPECT_TRUE(f.store.all().isEmpty());
        EXPECT_EQ(m->setting(QStringLiteral("speed")), QVariant(0.9));
    }
}

// The panel's plain settings are the table's rows with a control, each loaded with its
// row's default, and each slider has its row's range; the panel's own three sliders and
// three switches keep the values the user knows.
TEST(PanelModel, PlainSettingsAreTheTableRowsWithAControl)
{
    Fixture f;
    auto m = f.model();
    const QVariantMap settings = m->settings().toMap();
    for (const SettingRow& row : settingTable) {
        const QString key = QString::fromLatin1(row.name.data(), qsizetype(row.name.size()));
        const QVariantMap range = PanelModel::range(key).toMap();
        switch (row.control) {
        case SettingRow::Control::none:
            EXPECT_FALSE(settings.contains(key)) << row.name;
            EXPECT_TRUE(range.isEmpty()) << row.name;
            break;
        case SettingRow::Control::toggle:
            EXPECT_EQ(settings.value(key), QVariant(row.number != 0)) << row.name;
            EXPECT_TRUE(range.isEmpty()) << row.name;
            break;
        case SettingRow::Control::slider:
            EXPECT_EQ(settings.value(key), QVariant(row.number)) << row.name;
            EXPECT_EQ(range, (QVariantMap{{"from", row.from}, {"to", row.to}})) << row.name;
            break;
        }
    }
    const struct {
        const char* key;
        QVariant value;
        QVariantMap range;
    } panel[] = {
        {"speed", 0.9, {{"from", 0.3}, {"to", 1.0}}},
        {"brightness", 0.8, {{"from", 0.4}, {"to", 1.0}}},
        {"density", 0.7, {{"from", 0.4}, {"to", 1.0}}},
        {"breathe", false, {}},
        {"mouse", false, {}},
        {"paused", false, {}},
    };
    for (const auto& c : panel) {
        EXPECT_EQ(settings.value(c.key), c.value) << c.key;
        EXPECT_EQ(PanelModel::range(QString::fromLatin1(c.key)).toMap(), c.range) << c.key;
    }
    EXPECT_TRUE(PanelModel::range(QStringLiteral("nonsense")).toMap().isEmpty());
}

TEST(PanelModel, ListsAndReload)
{
    Fixture f;
    f.prefs.setStyle("fireflies");
    auto m = f.model();
    EXPECT_EQ(m->nativeStyles()->count(), int(Prefs::styles().size()));
    EXPECT_EQ(m->otherStyles()->count(), 0);
    EXPECT_EQ(m->nativeStyles()->choices().front().id, QString::fromStdString(Prefs::styles()[0].id));
    auto ids = [](const ChoiceList& list) {
        QStringList out;
        for (const ChoiceList::Choice& c : list.choices())
            out << c.id + QLatin1Char('=') + c.caption;
        return out;
    };
    EXPECT_EQ(ids(*m->palettes()), (QStringList{"own=Own", "ember=Ember", "forest=Forest"}));
    EXPECT_EQ(m->nativeStyles()->selected(), QStringLiteral("fireflies"));
    EXPECT_EQ(m->palettes()->selected(), QStringLiteral("own"));
    EXPECT_TRUE(m->offersPalettes());

    // Another process writes (as `defaults write` does); reload shows it, running no handler.
    DefaultsStore other(f.store.path());
    other.setNumber("speed", 0.35);
    other.setText("style", "snow");
    other.setBoolean("paused", true);
    QSignalSpy changed(m.get(), &PanelModel::settingChanged);
    QSignalSpy pausedSpy(m.get(), &PanelModel::pausedChanged);
    m->reload();
    EXPECT_EQ(m->setting(QStringLiteral("speed")), QVariant(0.35));
    EXPECT_EQ(m->style(), QStringLiteral("snow"));
    EXPECT_TRUE(m->paused());
    // Announced once each, the unchanged settings not at all.
    QStringList keys;
    for (const QList<QVariant>& args : changed)
        keys << args.at(0).toString();
    EXPECT_EQ(keys, (QStringList{"speed", "paused"}));
    EXPECT_EQ(pausedSpy.count(), 1);
    EXPECT_EQ(f.desktop.applies, 0);
    EXPECT_EQ(f.desktop.runningPasses, 0);
    // The lists follow: snow chosen in the grid, snow's colours listed.
    EXPECT_EQ(m->nativeStyles()->selected(), QStringLiteral("snow"));
    EXPECT_EQ(m->palettes()->choices().front().id, QStringLiteral("own"));
    EXPECT_EQ(m->palettes()->selected(), m->palette());
}

TEST(PanelModel, ChoosingChangesOnlyTheRowsConcerned)
{
    Fixture f;
    f.prefs.setStyle("aurora");
    auto m = f.model();
    ChoiceList& styles = *m->nativeStyles();
    QSignalSpy changed(&styles, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&styles, &QAbstractItemModel::modelReset);
    m->setStyle(QStringLiteral("snow"));
    EXPECT_EQ(reset.count(), 0); // the tiles stay (and keep the keyboard focus)
    ASSERT_EQ(changed.count(), 2);
    auto selectedAt = [&](int row) { return styles.data(styles.index(row), ChoiceList::SelectedRole).toBool(); };
    for (int row = 0; row < styles.count(); ++row)
        EXPECT_EQ(selectedAt(row), styles.choices()[std::size_t(row)].id == QStringLiteral("snow")) << row;

    // Another style's colours replace the list; a palette choice changes two rows of it.
    QSignalSpy palettesReset(m->palettes(), &QAbstractItemModel::modelReset);
    m->setStyle(QStringLiteral("aurora"));
    EXPECT_EQ(palettesReset.count(), 1);
    const QString other = m->palettes()->choices().back().id;
    QSignalSpy paletteRows(m->palettes(), &QAbstractItemModel::dataChanged);
    m->setPalette(other);
    EXPECT_EQ(paletteRows.count(), 2);
    EXPECT_EQ(m->palettes()->selected(), other);
}

TEST(PanelModel, StartAtLoginShowsWhatTookEffect)
{
    Fixture f;
    auto m = f.model();
    m->setStartAtLogin(false); // never registered: stays off without complaint
    EXPECT_FALSE(m->startAtLogin());
    f.login->refuse = true;
    m->setStartAtLogin(true);
    EXPECT_FALSE(m->startAtLogin());
    f.login->refuse = false;
    m->setStartAtLogin(true);
    EXPECT_TRUE(m->startAtLogin());
}

// What another program stored shows within reason, never as 1e308% or -300%.
TEST(PanelModel, HostileStoredNumbersShowInRange)
{
    Fixture f;
    f.store.setNumber("speed", 1e308);
    f.store.setNumber("brightness", -3);
    f.store.setText("density", "1e308");
    auto m = f.model();
    auto shown = [&](const char* key) { return PanelModel::percentText(m->setting(QString::fromLatin1(key)).toDouble()); };
    EXPECT_EQ(shown("speed"), QStringLiteral("1000%"));
    EXPECT_EQ(shown("brightness"), QStringLiteral("0%"));
    EXPECT_EQ(shown("density"), QStringLiteral("70%"));
}

TEST(PanelModel, PercentTexts)
{
    EXPECT_EQ(PanelModel::percentText(0.3), QStringLiteral("30%"));
    EXPECT_EQ(PanelModel::percentText(0.625), QStringLiteral("63%"));
    EXPECT_EQ(PanelModel::percentText(1.5), QStringLiteral("150%"));
    EXPECT_EQ(PanelModel::percentText(0.0), QStringLiteral("0%"));
}

TEST(AutostartEntry, Table)
{
    QTemporaryDir dir;
    const QString autostart = dir.path() + QStringLiteral("/autostart");
    const QString path = autostart + QStringLiteral("/glimfen-desktop.desktop");
    auto write = [&](const char* text) {
        QDir().mkpath(autostart);
        std::ofstream(path.toStdString()) << text;
    };
    QString why;

    AutostartEntry entry(QStringLiteral("/usr/bin/glimfen-desktop"), path);
    EXPECT_FALSE(entry.enabled()); // no file
    EXPECT_TRUE(entry.disable(&why)); // never registered: fine

    write("[Desktop Entry]\nType=Application\nExec=glimfen-desktop\n");
    EXPECT_TRUE(entry.enabled());
    write("[Desktop Entry]\nExec=glimfen-desktop\nHidden=true\n");
    EXPECT_FALSE(entry.enabled());
    write("[Desktop Entry]\nExec=glimfen-desktop\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(entry.enabled());
    ASSERT_TRUE(entry.enable(&why)) << why.toStdString(); // over a disabled entry
    EXPECT_TRUE(entry.enabled());
    ASSERT_TRUE(entry.disable(&why));
    EXPECT_FALSE(QFileInfo::exists(path));

    // A program path with a space and quotes round-trips through Exec.
    const QString odd = dir.path() + QStringLiteral("/my apps/glimfen \"desktop\" $HOME 100%");
    AutostartEntry spaced(odd, path);
    ASSERT_TRUE(spaced.enable(&why));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const int at = text.indexOf(QStringLiteral("\nExec=")) + 6;
    EXPECT_EQ(AutostartEntry::programOf(text.mid(at, text.indexOf('\n', at) - at)), odd);

    // A link at the path is replaced; its target is untouched.
    const QString target = dir.path() + QStringLiteral("/elsewhere.desktop");
    std::ofstream(target.toStdString()) << "theirs";
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(entry.enable(&why));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    std::ifstream t(target.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(t), {}), "theirs");

    // An autostart folder that cannot be made (a file in its place): off, nothing else changes.
    QTemporaryDir blocked;
    std::ofstream((blocked.path() + QStringLiteral("/autostart")).toStdString()) << "a file";
    AutostartEntry stuck(QStringLiteral("/usr/bin/glimfen-desktop"),
                         blocked.path() + QStringLiteral("/autostart/glimfen-desktop.desktop"));
    EXPECT_FALSE(stuck.enable(&why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(stuck.enabled());
    EXPECT_TRUE(QFileInfo(blocked.path() + QStringLiteral("/autostart")).isFile());
}

namespace {

// The real PanelView.qml over a model on a temporary store.
struct PanelViewFixture : Fixture {
    std::unique_ptr<PanelModel> m = model();
    PanelActions actions;
    BrandColours brand{false};
    QQuickView view;
    int quits = 0;

    // offers: what the desktop's host offers in the panel (none: nothing).
    explicit PanelViewFixture(const std::vector<HostOffer>& offers = {})
    {
        actions.onQuit = [this] { ++quits; };
        actions.setOffers(offers);
        BrandColours::provide(&brand);
        prepareEngine(*view.engine());
        view.setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue<QObject*>(m.get())},
                                   {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)}});
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/PanelView.qml")));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            ADD_FAILURE() << "the panel view was never exposed";
    }
    QQuickItem* item(const QString& name) { return find(view.rootObject(), name); }
    static QQuickItem* find(QQuickItem* in, const QString& name) { return glimfen::testing::findItem(in, name); }
    void click(QQuickItem* it) { glimfen::testing::clickItem(view, it); }
};

} // namespace

// The host's offers are rows in the panel, in order, each a button and a note that the host
// may change while the panel shows; a button runs its own row's action, nothing else.
TEST(PanelView, HostOffersAreRowsOfTheirOwn)
{
    {
        PanelViewFixture f;
        EXPECT_EQ(f.item(QStringLiteral("gnomeExtensionButton")), nullptr);
    }
    int extension = 0, wallpaper = 0;
    PanelViewFixture f({{QStringLiteral("gnomeExtension"), QStringLiteral("glimfen-desktop-symbolic"),
                         QStringLiteral("Use the GNOME Shell Extension"), QString(), true, [&extension] { ++extension; }},
                        {QStringLiteral("plasmaWallpaper"), QStringLiteral("app"), QString(),
                         QStringLiteral("Glimfen Desktop is now Plasma\u2019s wallpaper."), false,
                         [&wallpaper] { ++wallpaper; }}});
    QQuickItem* button = f.item(QStringLiteral("gnomeExtensionButton"));
    QQuickItem* note = f.item(QStringLiteral("plasmaWallpaperNote"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(f.item(QStringLiteral("gnomeExtensionNote"))->isVisible()); // no note
    EXPECT_FALSE(f.item(QStringLiteral("plasmaWallpaperButton"))->isVisible()); // a note only
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("Glimfen Desktop is now Plasma\u2019s wallpaper."));
    // In the host's order, between the installer and the update check.
    const auto y = [](QQuickItem* it) { return it->mapToScene(QPointF(0, 0)).y(); };
    EXPECT_LT(y(button), y(note));
    EXPECT_LT(y(note), y(f.item(QStringLiteral("updatesButton"))));
    f.click(button);
    EXPECT_EQ(extension, 1);
    EXPECT_EQ(wallpaper, 0);

    // The host changes its rows: the panel follows, and a button runs the new row's action.
    f.actions.setOffers({{QStringLiteral("plasmaWallpaper"), QStringLiteral("app"),
                          QStringLiteral("Use as Plasma wallpaper"), QStringLiteral("Plasma draws its own desktop."),
                          false, [&wallpaper] { ++wallpaper; }}});
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.item(QStringLiteral("gnomeExtensionButton")) == nullptr; }, 2000));
    QQuickItem* use = f.item(QStringLiteral("plasmaWallpaperButton"));
    ASSERT_NE(use, nullptr);
    ASSERT_TRUE(use->isVisible());
    EXPECT_EQ(f.item(QStringLiteral("plasmaWallpaperNote"))->property("text").toString(),
              QStringLiteral("Plasma draws its own desktop."));
    f.click(use);
    EXPECT_EQ(wallpaper, 1);
    EXPECT_EQ(extension, 1);
}

TEST(PanelView, GridTilesAndSwatches)
{
    PanelViewFixture f;
    ASSERT_EQ(f.view.status(), QQuickView::Ready);
    // A tile per offered style, in rows of four, in list order.
    std::vector<QPointF> at;
    for (const auto& s : Prefs::styles()) {
        QQuickItem* t = f.item(QStringLiteral("tile-") + QString::fromStdString(s.id));
        ASSERT_NE(t, nullptr) << s.id;
        at.push_back(t->mapToScene(QPointF(0, 0)));
    }
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_DOUBLE_EQ(at[i].y(), at[i - i % 4].y()) << i;        // same row as its row's first
        if (i % 4) {
            EXPECT_GT(at[i].x(), at[i - 1].x()) << i; // left to right
        }
        if (i >= 4) {
            EXPECT_GT(at[i].y(), at[i - 4].y()) << i; // next row below
        }
    }
    // A tile click assigns the style.
    f.click(f.item(QStringLiteral("tile-snow")));
    EXPECT_EQ(f.m->style(), QStringLiteral("snow"));
    EXPECT_EQ(f.store.text("style"), "snow");
    // Snow offers two palettes; a style with one (here: an id the catalogue does not know,
    // which offers only its own colours) shows no Colours block.
    EXPECT_TRUE(f.item(QStringLiteral("coloursBlock"))->isVisible());
    f.m->setStyle(QStringLiteral("no-such-style"));
    ASSERT_EQ(f.m->palettes()->count(), 1);
    EXPECT_FALSE(f.item(QStringLiteral("coloursBlock"))->isVisible());
}

TEST(PanelView, TextsPauseAndQuit)
{
    PanelViewFixture f;
    auto valueText = [&](const char* slider) {
        return PanelViewFixture::find(f.item(QString::fromLatin1(slider)), QStringLiteral("valueText"))
            ->property("text").toString();
    };
    f.m->assign(QStringLiteral("speed"), 0.3);
    EXPECT_EQ(valueText("speedSlider"), QStringLiteral("30%"));
    f.m->assign(QStringLiteral("speed"), 0.625);
    EXPECT_EQ(valueText("speedSlider"), QStringLiteral("63%"));
    f.m->assign(QStringLiteral("density"), 1.5); // a stored value outside the range shows its own percentage
    EXPECT_EQ(valueText("amountSlider"), QStringLiteral("150%"));

    QQuickItem* pill = f.item(QStringLiteral("statusPill"));
    EXPECT_EQ(PanelViewFixture::find(pill, QStringLiteral("statusText"))->property("text").toString(),
              QStringLiteral("Running"));
    f.m->setPaused(true);
    EXPECT_EQ(PanelViewFixture::find(pill, QStringLiteral("statusText"))->property("text").toString(),
              QStringLiteral("Paused"));
    QQuickItem* sw = f.item(QStringLiteral("runSwitch"));
    EXPECT_FALSE(sw->property("checked").toBool());
    // The switch's tooltip and accessible name say what it does now.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sw);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Start the background moving"));

    f.view.requestActivate();
    QTest::keyClick(&f.view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.quits, 1);
}

TEST(PanelView, MissingThumbnailShowsTheSwatch)
{
    QTemporaryDir thumbs;
    const QString before = Thumbnails::folder();
    Thumbnails::setFolder(thumbs.path()); // an empty folder: no thumbnails at all
    {
        PanelViewFixture f;
        QQuickItem* picture = PanelViewFixture::find(f.item(QStringLiteral("tile-aurora")), QStringLiteral("picture"));
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->property("hasThumbnail").toBool());
        const QImage shot = f.view.grabWindow();
        const QPointF c = picture->mapToScene(QPointF(picture->width() * 0.2, picture->height() * 0.3));
        // The swatch's background: aurora's own dark colour, not the panel's light grey.
        EXPECT_LT(qGray(shot.pixel(c.toPoint())), 100);
    }
    Thumbnails::setFolder(before);
    PanelViewFixture f;
    QQuickItem* picture = PanelViewFixture::find(f.item(QStringLiteral("tile-aurora")), QStringLiteral("picture"));
    EXPECT_TRUE(picture->property("hasThumbnail").toBool());
}

TEST(PanelView, BrandReachesEveryEngine)
{
    // The panel and the edge-strips editor each have their own QML engine; both read the
    // shell's one Brand, whichever used it first.
    BrandColours brand{true};
    BrandColours::provide(&brand);
    const QByteArray source = "import QtQuick\nimport Glimfen\nQtObject { property color c: Brand.tealText }\n";
    std::vector<std::unique_ptr<QQmlEngine>> engines;
    std::vector<std::unique_ptr<QObject>> objects;
    for (int i = 0; i < 2; ++i) {
        engines.push_back(std::make_unique<QQmlEngine>());
        prepareEngine(*engines.back());
        QQmlComponent component(engines.back().get());
        component.setData(source, QUrl(QStringLiteral("brand.qml")));
        objects.emplace_back(component.create());
        ASSERT_NE(objects.back(), nullptr) << component.errorString().toStdString();
        EXPECT_EQ(objects.back()->property("c").value<QColor>(), brand.tealText()) << "engine " << i;
    }
    // The panel's engine again, after the editor's came: a view made now reads it too.
    QQmlComponent again(engines.front().get());
    again.setData(source, QUrl(QStringLiteral("again.qml")));
    const std::unique_ptr<QObject> later(again.create());
    ASSERT_NE(later, nullptr) << again.errorString().toStdString();
    EXPECT_EQ(later->property("c").value<QColor>(), brand.tealText());
}

TEST(PanelView, EveryStyleNameFitsItsTile)
{
    PanelViewFixture f;
    for (const auto& s : Prefs::styles()) {
        if (!NativeStyle::find(s.id))
            continue; // desktop-only styles are listed in a menu, not on tiles
        auto* picture = qobject_cast<TilePicture*>(
            PanelViewFixture::find(f.item(QStringLiteral("tile-") + QString::fromStdString(s.id)), QStringLiteral("picture")));
        ASSERT_NE(picture, nullptr) << s.id;
        const QString name = QString::fromStdString(s.name);
        EXPECT_EQ(picture->property("title").toString(), name);
        // 10 points semibold, a point being a device-independent pixel.
        const QFont asked = picture->property("titleFont").value<QFont>();
        EXPECT_EQ(asked.pixelSize(), 10) << s.id;
        EXPECT_EQ(asked.weight(), QFont::DemiBold) << s.id;
        // As drawn: whole, and no smaller than 75 % of that.
        const double k = picture->fittedTitleScale();
        EXPECT_LE(k * QFontMetricsF(asked).horizontalAdvance(name), picture->titleRoom())
            << s.id << " at " << k << " in " << picture->titleRoom();
        EXPECT_GE(k, 0.75) << s.id;
    }
}

TEST(TilePicture, TitleOverASoftDarkShadow)
{
    // A swatch of plain grey (no thumbnail), drawn with and without its title: the title is
    // white, and beside its first letter, where no glyph is, the shadow darkens the grey.
    QFont font;
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    auto draw = [&font](const QString& title) {
        TilePicture t;
        t.setWidth(80);
        t.setHeight(45);
        for (const char* c : {"bg", "c1", "c2"})
            t.setProperty(c, QColor(128, 128, 128));
        t.setProperty("titleFont", font);
        t.setProperty("title", title);
        QImage image(80, 45, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        t.paint(&p);
        return image;
    };
    const QImage plain = draw(QString()), titled = draw(QStringLiteral("HHHH"));
    const int mid = 45 - 3 - int(QFontMetricsF(font).height() / 2); // about the text's middle row
    int brightest = 0;
    for (int x = 5; x < 40; ++x)
        for (int y = mid - 4; y <= mid + 4; ++y)
            brightest = std::max(brightest, qGray(titled.pixel(x, y)));
    EXPECT_GT(brightest, 230); // the white title
    // Left of the "H" (which starts at x = 5 and some side bearing): shadow only.
    for (int y = mid - 1; y <= mid + 1; ++y) {
        EXPECT_LT(qGray(titled.pixel(4, y)), qGray(plain.pixel(4, y)) - 5) << "row " << y;
    }
    // Far from the title nothing changes.
    EXPECT_EQ(titled.pixel(70, 5), plain.pixel(70, 5));
}

TEST(PanelView, SwitchesShowWhatTookEffect)
{
    // Start at Login through a login item that refuses: the switch stays off; accepted, on;
    // switched off again, off.
    PanelViewFixture f;
    QQuickItem* sw = PanelViewFixture::find(f.item(QStringLiteral("loginRow")), QStringLiteral("switch"));
    ASSERT_NE(sw, nullptr);
    struct Step {
        const char* what;
        bool refuse;
        bool want;
    } steps[] = {{"refused", true, false}, {"accepted", false, true}, {"switched off", false, false}};
    for (const Step& s : steps) {
        f.login->refuse = s.refuse;
        f.click(sw);
        EXPECT_EQ(f.m->startAtLogin(), s.want) << s.what;
        EXPECT_EQ(sw->property("checked").toBool(), s.want) << s.what;
    }
    // The run switch follows the model both ways, also after a click of its own.
    QQuickItem* run = f.item(QStringLiteral("runSwitch"));
    f.click(run);
    EXPECT_TRUE(f.m->paused());
    EXPECT_FALSE(run->property("checked").toBool());
    f.m->setPaused(false);
    EXPECT_TRUE(run->property("checked").toBool());
}

// Each slider takes its range from the model and each control assigns its own setting: a
// click on a slider stores a value inside the range under the slider's key, a click on a
// switch turns its setting on, and every one asks the desktops to apply.
TEST(PanelView, ControlsAssignTheirOwnSettings)
{
    PanelViewFixture f;
    const struct {
        const char* item;
        const char* key;
    } sliders[] = {{"speedSlider", "speed"}, {"brightnessSlider", "brightness"}, {"amountSlider", "density"}};
    int applies = 0;
    for (const auto& c : sliders) {
        QQuickItem* slider = PanelViewFixture::find(f.item(QString::fromLatin1(c.item)), QStringLiteral("slider"));
        ASSERT_NE(slider, nullptr) << c.item;
        const QVariantMap range = PanelModel::range(QString::fromLatin1(c.key)).toMap();
        EXPECT_EQ(slider->property("from"), range.value("from")) << c.item;
        EXPECT_EQ(slider->property("to"), range.value("to")) << c.item;
        QTest::mouseClick(&f.view, Qt::LeftButton, {},
                          slider->mapToScene(QPointF(slider->width() * 0.75, slider->height() / 2)).toPoint());
        const std::optional<double> stored = f.store.number(c.key);
        ASSERT_TRUE(stored) << c.item;
        EXPECT_GT(*stored, range.value("from").toDouble()) << c.item;
        EXPECT_LT(*stored, range.value("to").toDouble()) << c.item;
        EXPECT_EQ(f.desktop.applies, ++applies) << c.item;
    }
    for (const auto& [item, key] : {std::pair{"breatheSwitch", "breathe"}, std::pair{"mouseSwitch", "mouse"}}) {
        QQuickItem* sw = f.item(QString::fromLatin1(item));
        ASSERT_NE(sw, nullptr) << item;
        f.click(sw);
        EXPECT_EQ(f.store.boolean(key), true) << item;
        EXPECT_TRUE(sw->property("checked").toBool()) << item;
        EXPECT_EQ(f.desktop.applies, ++applies) << item;
    }
    EXPECT_FALSE(f.m->paused());
}

// A window's WM_CLASS is any bytes its program likes. Markup there, as the X11 host reads
// it, through the still reasons into the status pill's tooltip, is shown as text: nothing
// it names is fetched. (The same markup in a Qt Quick Text that reads markup does fetch
// it: the test would see the request.)
TEST(PanelView, OtherProgramsNamesAreShownAsText)
{
    test::FeedServer server;
    server.route("/wm-class-beacon.png", {200, QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4"
                                                                   "2mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==")});
    const QByteArray markup = "<img src=\"" + server.url("/wm-class-beacon.png").toEncoded() +
                              "\"><b><font size=7>click here</font></b>";
    const QString program = programOfClass("x" + QByteArray(1, '\0') + markup + QByteArray(1, '\0'));
    ASSERT_TRUE(program.startsWith(QString::fromUtf8(markup.left(40))));

    PanelViewFixture f;
    f.desktop.reasons = stillReasonLines(
        DesktopController::Stillness::running,
        {{GlobalFrame{0, 0, 1920, 1080}, DesktopController::Stillness::underIcons, IconCover{program}}});
    QQuickItem* pill = f.item(QStringLiteral("statusPill"));
    ASSERT_NE(pill, nullptr);
    QTest::mouseMove(&f.view, pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2)).toPoint());
    auto* tip = pill->findChild<QObject*>(QStringLiteral("statusTip"));
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return tip->property("visible").toBool(); }, 2000));
    auto* text = tip->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), f.desktop.reasons.join(QLatin1Char('\n')));
    EXPECT_TRUE(text->property("text").toString().contains(QStringLiteral("<img src=")));
    EXPECT_EQ(text->property("textFormat").toInt(), 0); // Text.PlainText
    f.view.grabWindow(); // drawn once, as a person would see it
    EXPECT_FALSE(test::spinUntil([&] { return !server.requests().empty(); }, 1500)) << "the tooltip fetched the image";

    // The control: a Text that reads markup, in the same engine, fetches it.
    QQmlComponent styled(f.view.engine());
    styled.setData("import QtQuick\nText { textFormat: Text.StyledText }", QUrl());
    std::unique_ptr<QObject> shown(styled.createWithInitialProperties({{QStringLiteral("text"), program}}));
    ASSERT_NE(shown, nullptr) << styled.errorString().toStdString();
    qobject_cast<QQuickItem*>(shown.get())->setParentItem(f.view.rootObject());
    f.view.grabWindow();
    EXPECT_TRUE(test::spinUntil([&] { return !server.requests().empty(); }, 5000));
}
