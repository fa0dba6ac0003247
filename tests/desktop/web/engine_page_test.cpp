// The real engine page, read back from the screen: black before the first settings, every
// style its own moving picture, brightness, strips, frame pacing, pixel ratio, and a pause
// that stops everything.
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "web/web_support.h"

namespace glimfen::testing {
namespace {

const QString enginePage = QStringLiteral(GLIMFEN_SOURCE_DIR "/resources/engine/engine.html");

QString settings(const QString& style, double bright = 1.0, int fps = 24, double dpr = 1.0)
{
    return QStringLiteral("{\"style\":\"%1\",\"speed\":1,\"bright\":%2,\"dens\":0.7,\"mouse\":false,\"fps\":%3,\"dpr\":%4}")
        .arg(style)
        .arg(bright)
        .arg(fps)
        .arg(dpr);
}

QJsonObject stats(EnginePage& page)
{
    return QJsonDocument::fromJson(ask(page, "JSON.stringify(gld.stats())").toUtf8()).object();
}

// A loaded engine page showing `style`, having drawn a few frames.
struct Engine {
    WebWindow w{enginePage};
    explicit Engine(const QString& style = {})
    {
        if (style.isEmpty())
            return;
        w.show(settings(style));
        w.background().setRunning(true);
        spinUntil([&] { return w.window->web()->loaded(); });
        framesPass(3);
    }
    EnginePage& page() { return *w.page(); }
    void framesPass(int n)
    {
        const int start = stats(page()).value("frames").toInt();
        spinUntil([&] { return stats(page()).value("frames").toInt() >= start + n; }, 20000);
    }
};

TEST(EnginePage, BlackBeforeTheFirstSettingsThenAPicture)
{
    WebWindow w(enginePage);
    std::unique_ptr<WebPage> page = w.makePage(w.window->host());
    bool loaded = false;
    page->onLoadFinished = [&](bool ok) { loaded = ok; };
    ASSERT_TRUE(spinUntil([&] { return loaded; }));
    page->evaluate("gld.resume()");
    spinFor(800);
    EXPECT_EQ(meanLevel(grabScreen()), 0.0);
    page->evaluate(QStringLiteral("gld.apply(%1)").arg(settings("aurora")));
    spinFor(1500);
    EXPECT_GT(spread(grabScreen()), 0.02);
}

// The page's own table of the styles (styles.js) holds every catalogue entry, and no
// other, with the catalogue's colours, speed, amount, brightness and seed.
TEST(EnginePage, StylesTableIsTheCatalogues)
{
    Engine e("aurora");
    QStringList pageIds = ask(e.page(), "GlimfenStyles.ids.join(' ')").split(' ', Qt::SkipEmptyParts);
    pageIds.sort();
    QStringList catalogueIds;
    for (const auto& [id, style] : NativeStyle::all())
        catalogueIds << QString::fromStdString(id);
    EXPECT_EQ(pageIds.join(' ').toStdString(), catalogueIds.join(' ').toStdString())
        << "styles.js lists other styles than the catalogue";

    // The page keeps a colour as [r, g, b]; compared as "[r,g,b]" texts.
    const auto rgb = [](const std::string& hex) {
        const int v = std::stoi(hex.substr(1), nullptr, 16);
        return QStringLiteral("[%1,%2,%3]").arg((v >> 16) & 255).arg((v >> 8) & 255).arg(v & 255).toStdString();
    };
    const auto text = [](const QJsonValue& v) {
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    };
    for (const auto& [id, style] : NativeStyle::all()) {
        const QJsonObject entry =
            QJsonDocument::fromJson(ask(e.page(), QStringLiteral("JSON.stringify(GlimfenStyles.find('%1'))")
                                                      .arg(QString::fromStdString(id)))
                                        .toUtf8())
                .object();
        SCOPED_TRACE(id);
        EXPECT_EQ(entry.value("id").toString().toStdString(), id);
        EXPECT_EQ(text(entry.value("c1")), rgb(style.c1));
        EXPECT_EQ(text(entry.value("c2")), rgb(style.c2));
        EXPECT_EQ(text(entry.value("bg")), rgb(style.bg));
        EXPECT_EQ(entry.value("speed").toDouble(), style.speed);
        EXPECT_EQ(entry.value("density").toDouble(), style.density);
        EXPECT_EQ(entry.value("brightness").toDouble(), style.brightness);
        EXPECT_EQ(entry.value("seed").toInteger(), style.seed);
    }
}

TEST(EnginePage, EveryStyleDrawsItsOwnMovingPicture)
{
    Engine e("aurora");
    const char* shots = std::getenv("GLIMFEN_PAGE_SHOTS");  // a folder to keep the pictures in
    std::vector<std::pair<std::string, QImage>> seen;
    for (const StyleChoice& choice : styleChoices()) {
        const char* id = choice.id.c_str();
        e.w.show(settings(id));
        e.framesPass(12);
        const QImage a = grabScreen();
        spinFor(700);
        const QImage b = grabScreen();
        const QJsonObject s = stats(e.page());
        std::printf("%-10s frame %.2f ms at %dx%d\n", id, s.value("drawMs").toDouble(), s.value("width").toInt(),
                    s.value("height").toInt());
        if (shots)
            grabScreen().save(QDir(shots).filePath(QStringLiteral("%1.png").arg(id)));
        EXPECT_EQ(s.value("style").toString(), id);
        // Two pictures differ by the share of pixels where they differ, against how much
        // of either is drawn at all (sparse styles on dark skies are mostly background).
        double closest = 1;
        std::string closestId;
        for (const auto& [other, picture] : seen)
            if (const double d = changedShare(a, picture) / std::max({foregroundShare(a), foregroundShare(picture), 0.01});
                d < closest) {
                closest = d;
                closestId = other;
            }
        // Soft styles change gently: any visible step counts as moving.
        const double moved = changedShare(a, b, 3);
        std::printf("%-10s spread %.3f, moved %.4f, differs from %s by %.3f\n", id, spread(a), moved,
                    closestId.c_str(), closest);
        EXPECT_GT(spread(a), 0.01) << id << " is flat";
        EXPECT_GT(moved, 0.0005) << id << " does not move";
        EXPECT_GT(closest, 0.2) << id << " looks like " << closestId;
        seen.emplace_back(id, a);
    }
    e.w.show(settings("no-such-style"));
    EXPECT_EQ(stats(e.page()).value("style").toString(), "aurora");
}

TEST(EnginePage, BrightnessStripsAndPixelRatioChangeAPausedPicture)
{
    Engine e("mesh");
    e.w.background().setRunning(false);
    spinFor(300);
    const QImage full = grabScreen();
    e.w.show(settings("mesh", 0.4));
    spinFor(500);
    const QImage dim = grabScreen();
    EXPECT_LT(meanLevel(dim), meanLevel(full) * 0.6);

    // A full-dark strip on the left: black there, the rest as it was.
    e.w.show(settings("mesh", 1.0));
    e.w.window->setStrips([] {
        EdgeStrips s;
        s.left.on = true;
        s.left.width = 200;
        s.left.fade = 60;
        return s;
    }());
    spinFor(500);
    const QImage strip = grabScreen();
    const int h = strip.height();
    EXPECT_LT(meanLevel(strip, QRect(0, 0, 190, h)), 0.01);
    EXPECT_GT(meanLevel(full, QRect(0, 0, 190, h)), 0.05);
    EXPECT_LT(difference(strip.copy(300, 0, strip.width() - 300, h), full.copy(300, 0, full.width() - 300, h)), 0.002);

    e.w.show(settings("mesh", 1.0, 24, 2.0));
    spinFor(300);
    const QJsonObject s = stats(e.page());
    EXPECT_EQ(s.value("width").toInt(), 2 * grabScreen().width());
}

TEST(EnginePage, FramesArePacedAtTheAskedRate)
{
    Engine e("aurora");
    auto framesIn = [&](int fps) {
        e.w.show(settings("aurora", 1.0, fps));
        spinFor(500);
        const int start = stats(e.page()).value("frames").toInt();
        spinFor(3000);
        return stats(e.page()).value("frames").toInt() - start;
    };
    const int slow = framesIn(4);
    const int fast = framesIn(20);
    std::printf("frames in 3 s: %d at 4 fps, %d at 20 fps\n", slow, fast);
    EXPECT_LE(slow, 4 * 3 + 3);
    EXPECT_GE(slow, 3);
    EXPECT_GT(fast, slow * 2);
}

TEST(EnginePage, APauseStopsEveryFrameAndAResumeGoesOnWithoutAJump)
{
    Engine e("swirl");
    const double runStart = treeCpuSeconds();
    spinFor(10000);
    const double running = treeCpuSeconds() - runStart;

    // States, not toggles: twice paused is paused, twice resumed is running.
    e.w.background().setRunning(false);
    e.w.background().setRunning(false);
    spinFor(500);
    const double tPaused = stats(e.page()).value("t").toDouble();
    const int framesPaused = stats(e.page()).value("frames").toInt();
    EXPECT_FALSE(stats(e.page()).value("running").toBool());
    const QImage a = grabScreen();
    const double pauseStart = treeCpuSeconds();
    spinFor(10000);
    const double paused = treeCpuSeconds() - pauseStart;
    const QImage b = grabScreen();
    EXPECT_EQ(difference(a, b), 0.0);
    EXPECT_EQ(stats(e.page()).value("frames").toInt(), framesPaused);
    std::printf("CPU of this process and the page's processes over 10 s: %.2f s running swirl, %.2f s paused\n",
                running, paused);
    EXPECT_LT(paused, running * 0.2);

    e.w.background().setRunning(true);
    e.w.background().setRunning(true);
    e.framesPass(5);
    const QJsonObject s = stats(e.page());
    EXPECT_TRUE(s.value("running").toBool());
    // Five frames at 24 fps with speed 1 and the style's 0.7: well under a second of
    // animation time, not the ten seconds of the pause.
    EXPECT_LT(s.value("t").toDouble() - tPaused, 1.0);
}

} // namespace
} // namespace glimfen::testing
