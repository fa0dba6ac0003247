// The Wallpaper item as plasmashell uses it: imported from the built QML module, shown in
// a Qt Quick window, driven by the settings file that other processes write.

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/defaults_store.h"

namespace {

using namespace std::chrono_literals;

// Runs the event loop until done() holds or the time is up; whether it held.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
{
    // A steady clock, so a change of the system time can neither stretch nor cut the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds at once. It
    // is called again on every pass and so must bear repetition.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The item lives on this thread, so its events are only delivered while this loop
        // processes them. The sleep below keeps an idle wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The condition never holds, so the wait lasts the full time while events are still handled; a
// plain sleep would stop the item by itself and prove nothing about it.
void runFor(std::chrono::milliseconds time)
{
    waitFor([] { return false; }, time);
}

// The settings file as another process writes it (the panel, `defaults write`).
glimfen::DefaultsStore& store()
{
    // Built on the first call, which comes after main has set XDG_CONFIG_HOME; a global object
    // would be built before main and could pick up the user's own folder.
    static glimfen::DefaultsStore s(glimfen::DefaultsStore::folder() + "/" +
                                    glimfen::DefaultsStore::fileName(glimfen::DefaultsStore::Domain::desktop));
    return s;
}

// Mean of (r + g + b) / 3 over a column band of the picture, 0..255.
double meanLevel(const QImage& picture, int x0, int x1)
{
    double sum = 0;
    long n = 0;
    // Every second row is enough for a mean; columns run from x0 up to but not including x1.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = x0; x < x1; ++x) {
            const QRgb p = picture.pixel(x, y);
            sum += (qRed(p) + qGreen(p) + qBlue(p)) / 3.0;
            ++n;
        }
    // An empty band or a null picture has no samples and gives 0, the same as black.
    return n ? sum / double(n) : 0;
}

// Shows one Wallpaper item in a window of its own. Loading can fail and leave item() null, and
// frames() and running() do not check for it, so a test must assert item() first.
class Scene {
public:
    Scene()
    {
        const QString file = m_dir.filePath("scene.qml");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("import QtQuick\nimport com.glimfen.wallpaper\nWallpaper { objectName: \"wallpaper\"; "
                "width: 320; height: 200 }\n");
        f.close();
        // Has to come before setSource, which resolves the module import while loading the file.
        m_view.engine()->addImportPath(QStringLiteral(GLIMFEN_QML_DIR));
        // The root item follows the window's size, so the pixel columns used by the tests are
        // counted across the item's whole width.
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(320, 200);
        m_view.setSource(QUrl::fromLocalFile(file));
        m_view.show();
    }

    QQuickItem* item() { return m_view.rootObject(); }
    long frames() { return item()->property("frames").toLongLong(); }
    bool running() { return item()->property("running").toBool(); }
    // One fixed format without alpha lets two grabs be compared as whole pictures.
    QImage grab() { return m_view.grabWindow().convertToFormat(QImage::Format_RGB32); }
    // Waits until n more frames have been shown.
    bool advance(long n)
    {
        const long start = frames();
        return waitFor([&] { return frames() >= start + n; });
    }
    QQuickView& view() { return m_view; }

private:
    // Declared before the view and so destroyed after it: the QML file stays on disk as long as
    // the engine that loaded it.
    QTemporaryDir m_dir;
    QQuickView m_view;
};

class Wallpaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests in one process share the settings file, so style and pause are put back here,
        // before the new item exists to read them.
        store().setText("style", "mesh");
        store().setBoolean("paused", false);
        store().remove("strips." + screenKey);
        scene = std::make_unique<Scene>();
        ASSERT_NE(scene->item(), nullptr) << "the module did not load";
        // A fatal failure here skips the test body, so each body can rely on a loaded item that
        // has already shown frames.
        ASSERT_TRUE(scene->advance(3)) << "no frames";
    }
    void TearDown() override { scene.reset(); }

    std::unique_ptr<Scene> scene;
    std::string screenKey;
};

TEST_F(Wallpaper, drawsTheStyleAndItMoves)
{
    const QImage first = scene->grab();
    ASSERT_TRUE(scene->advance(5));
    const QImage later = scene->grab();
    EXPECT_GT(meanLevel(first, 0, first.width()), 8.0) << "the picture is dark: the style does not show";
    EXPECT_NE(first, later) << "two pictures frames apart are the same";
    EXPECT_TRUE(scene->running());
}

TEST_F(Wallpaper, standsStillWhilePausedOrCoveredAndGoesOnAfter)
{
    // A way to stop the item and the matching way to let it go on, so that both causes pass
    // through the same checks.
    struct Case {
        const char* name;
        std::function<void(Scene&)> hold, release;
    };
    const Case cases[] = {
        {"the user's pause", [](Scene&) { store().setBoolean("paused", true); },
         [](Scene&) { store().setBoolean("paused", false); }},
        {"a window covering the screen", [](Scene& s) { s.item()->setProperty("covered", true); },
         [](Scene& s) { s.item()->setProperty("covered", false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold(*scene);
        // The pause travels through the settings file and takes effect some time later, so the
        // stop is waited for; the frame count is read only after it.
        ASSERT_TRUE(waitFor([&] { return !scene->running(); }));
        const long held = scene->frames();
        const QImage still = scene->grab();
        runFor(400ms);
        EXPECT_EQ(scene->frames(), held) << "frames went on while still";
        EXPECT_EQ(scene->grab(), still);
        c.release(*scene);
        ASSERT_TRUE(waitFor([&] { return scene->running(); }));
        // Running again is not enough: frames must arrive too. This also leaves the item moving
        // for the next case.
        EXPECT_TRUE(scene->advance(3));
    }
}

TEST_F(Wallpaper, followsTheSettingsFileAndTheScreensOwnStrips)
{
    const QString id = scene->item()->property("screenId").toString();
    ASSERT_FALSE(id.isEmpty());
    const QImage before = scene->grab();
    const double leftBefore = meanLevel(before, 0, 8);
    // The left edge must be lit to begin with, or the darkness check further down would pass
    // without a strip.
    ASSERT_GT(leftBefore, 8.0);

    // A left strip stored for this screen (and a right one for another screen).
    const QJsonObject off{{"on", false}, {"width", 180}, {"fade", 80}, {"darkness", 1.0}};
    // Dark for 120 points and clear again after 10 more, so in a window 320 wide the first 8
    // columns lie well inside it and the last 8 well outside.
    const QJsonObject left{{"on", true}, {"width", 120}, {"fade", 10}, {"darkness", 1.0}};
    store().setData("strips." + id.toStdString(), QJsonObject{{"left", left}, {"right", off}, {"top", off}, {"bottom", off}});
    store().setData("strips.another-screen", QJsonObject{{"left", off}, {"right", left}, {"top", off}, {"bottom", off}});
    screenKey = id.toStdString();
    ASSERT_TRUE(waitFor([&] { return meanLevel(scene->grab(), 0, 8) < 2.0; })) << "the left edge did not darken";
    const QImage striped = scene->grab();
    // The other screen's record darkens 120 points on the right, so these columns would go black
    // if it were applied here.
    EXPECT_GT(meanLevel(striped, striped.width() - 8, striped.width()), 8.0) << "another screen's strip was drawn";

    // Another style: the picture changes from one look to another (the mean colour moves).
    const QRgb meshMean = before.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0);
    store().setText("style", "snow");
    ASSERT_TRUE(waitFor([&] {
        const QRgb m = scene->grab().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0);
        return std::abs(qRed(m) - qRed(meshMean)) + std::abs(qGreen(m) - qGreen(meshMean)) +
                   std::abs(qBlue(m) - qBlue(meshMean)) > 30;
    })) << "the picture did not change with the style";
}

// Run in a process whose shader source does not compile (GLIMFEN_TEST_BROKEN_SHADERS).
TEST(WallpaperFault, aShaderThatDoesNotCompileGivesOneLineAndAStillDarkPicture)
{
    // Static, as is the previous handler, because a message handler is a plain function pointer
    // and its lambda cannot capture locals.
    static int lines = 0;
    static QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            // Only the wallpaper's own category is counted; every message still goes on to the
            // previous handler.
            if (QByteArray(context.category) == "glimfen.wallpaper")
                ++lines;
            previous(type, context, text);
        });
    {
        Scene scene;
        ASSERT_NE(scene.item(), nullptr);
        // Nothing is expected to happen, so there is no condition to wait for, only a time in
        // which a frame could have appeared.
        runFor(600ms);
        EXPECT_EQ(scene.frames(), 0);
        EXPECT_FALSE(scene.running());
        const QImage picture = scene.grab();
        EXPECT_LT(meanLevel(picture, 0, picture.width()), 1.0) << "the picture is not dark";
        runFor(300ms);
        EXPECT_EQ(scene.grab(), picture) << "the picture is not still";
        store().setText("style", "snow"); // a change of settings tries nothing new
        runFor(300ms);
        EXPECT_EQ(scene.frames(), 0);
    }
    // A second item (another screen, or the wallpaper chosen again) adds no line.
    Scene again;
    runFor(300ms);
    // One line in total for two items and a settings change, so the report is made once per
    // process and not once per item.
    EXPECT_EQ(lines, 1);
    qInstallMessageHandler(previous);
}

} // namespace
