// The Wallpaper item as plasmashell uses it: imported from the built QML module, shown in
// a Qt Quick window, driven by the settings file that other processes write.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <EGL/egl.h>
#include <malloc.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/catalogue.h"
#include "settings/defaults_store.h"
#include "support/event_loop.h"

namespace {

using glimfen::DefaultsStore;

// Calls of malloc_trim in the process: the test program's own definition, which the
// module's call binds to (the program exports its symbols), counts and passes them on.
std::atomic<int> g_trims{0};

} // namespace

extern "C" int malloc_trim(size_t pad) __THROW
{
    ++g_trims;
    using Trim = int (*)(size_t);
    static const auto real = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return real ? real(pad) : 0;
}

// Contexts made current on the GUI (main) thread: the test program's eglMakeCurrent,
// which the module's calls bind to as they do to malloc_trim, counts them and passes them
// on. Qt Quick draws in software here, so every one of them is the module's.
std::atomic<int> g_guiContexts{0};

extern "C" EGLBoolean eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    if (context != EGL_NO_CONTEXT && ::gettid() == ::getpid())
        ++g_guiContexts;
    using MakeCurrent = EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
    static const auto real = reinterpret_cast<MakeCurrent>(dlsym(RTLD_NEXT, "eglMakeCurrent"));
    return real ? real(display, draw, read, context) : EGL_FALSE;
}

namespace {

using glimfen::testing::spinFor;
using glimfen::testing::spinUntil;

// The settings file as another process writes it (the panel, `defaults write`).
glimfen::DefaultsStore& store()
{
    // Built on the first call, which comes after main has set XDG_CONFIG_HOME; a global object
    // would be built before main and could pick up the user's own folder.
    static glimfen::DefaultsStore s(glimfen::DefaultsStore::folder() + "/" +
                                    glimfen::DefaultsStore::fileName(glimfen::DefaultsStore::Domain::desktop));
    return s;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
    QImage grab() { return m_view.grabWindow().convertToFormat(QImage::Format_RGB32); }
    // Waits until n more frames have been shown.
    bool advance(long n)
    {
        const long start = frames();
        return spinUntil([&] { return frames() >= start + n; });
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
        ASSERT_TRUE(spinUntil([&] { return !scene->running(); }));
        const long held = scene->frames();
        const QImage still = scene->grab();
        spinFor(400);
        EXPECT_EQ(scene->frames(), held) << "frames went on while still";
        EXPECT_EQ(scene->grab(), still);
        c.release(*scene);
        ASSERT_TRUE(spinUntil([&] { return scene->running(); }));
        EXPECT_TRUE(scene->advance(3));
    }
}

TEST_F(Wallpaper, followsTheSettingsFileAndTheScreensOwnStrips)
{
    const QString id = scene->item()->property("screenId").toString();
    ASSERT_FALSE(id.isEmpty());
    const QImage before = scene->grab();
    const double leftBefore = meanLevel(before, 0, 8);
    ASSERT_GT(leftBefore, 8.0);

    // A left strip stored for this screen (and a right one for another screen).
    const QJsonObject off{{"on", false}, {"width", 180}, {"fade", 80}, {"darkness", 1.0}};
    const QJsonObject left{{"on", true}, {"width", 120}, {"fade", 10}, {"darkness", 1.0}};
    store().setData("strips." + id.toStdString(), QJsonObject{{"left", left}, {"right", off}, {"top", off}, {"bottom", off}});
    store().setData("strips.another-screen", QJsonObject{{"left", off}, {"right", left}, {"top", off}, {"bottom", off}});
    screenKey = id.toStdString();
    ASSERT_TRUE(spinUntil([&] { return meanLevel(scene->grab(), 0, 8) < 2.0; })) << "the left edge did not darken";
    const QImage striped = scene->grab();
    EXPECT_GT(meanLevel(striped, striped.width() - 8, striped.width()), 8.0) << "another screen's strip was drawn";

    // Another style: the picture changes from one look to another (the mean colour moves).
    const QRgb meshMean = before.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0);
    store().setText("style", "snow");
    ASSERT_TRUE(spinUntil([&] {
        const QRgb m = scene->grab().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0);
        return std::abs(qRed(m) - qRed(meshMean)) + std::abs(qGreen(m) - qGreen(meshMean)) +
                   std::abs(qBlue(m) - qBlue(meshMean)) > 30;
    })) << "the picture did not change with the style";
}

// The wallpaper's page in Plasma's dialog, shown as Plasma shows it (config.qml of the
// package, importing the module): choosing a style, a colour and a speed with the pointer
// writes them to the settings file (through `glimfen-desktop defaults write`, a process
// of its own), and another program's change shows on the page.
TEST_F(Wallpaper, thePageInPlasmasDialogChangesTheSettingsFileAndFollowsIt)
{
    store().setText("style", "mesh");
    store().remove("palette.snow");
    store().setNumber("speed", 0.9);
    QQuickView page;
    page.engine()->addImportPath(QStringLiteral(GLIMFEN_QML_DIR));
    page.setResizeMode(QQuickView::SizeRootObjectToView);
    page.resize(760, 900);
    page.setSource(QUrl::fromLocalFile(GLIMFEN_SOURCE_DIR "/src/plasma/package/contents/ui/config.qml"));
    ASSERT_NE(page.rootObject(), nullptr) << "the page did not load";
    page.show();
    QObject* settings = page.rootObject()->findChild<QObject*>("settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(spinUntil([&] { return settings->property("loaded").toBool(); }));
    // By the scene's tree: a Repeater's items are children of the layout, not of the page.
    std::function<QQuickItem*(QQuickItem*, const QString&)> find = [&](QQuickItem* in, const QString& name) {
        for (QQuickItem* child : in->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    auto control = [&](const QString& name) {
        QQuickItem* item = find(page.rootObject(), name);
        if (!item)
            ADD_FAILURE() << "no " << name.toStdString() << " on the page";
        static QQuickItem none;
        return item ? item : &none;
    };
    auto click = [&](const QString& name) {
        QQuickItem* item = control(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(spinUntil([&] { return item->isVisible() && item->width() > 0; })) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    };
    auto stored = [](const char* key) {
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(fileBytes(store().path())));
        return doc.object().value(QLatin1String(key));
    };
    EXPECT_EQ(settings->property("styles").toList().size(), int(glimfen::styleChoices().size()));
    EXPECT_TRUE(control("style-mesh")->property("checked").toBool());

    click("style-snow");
    ASSERT_TRUE(spinUntil([&] { return stored("style") == QJsonValue("snow"); })) << "the style was not written";
    const QVariantList palettes = settings->property("palettes").toList();
    ASSERT_GT(palettes.size(), 1) << "snow offers colours";
    const QString other = palettes.last().toMap().value("id").toString();
    click("palette-" + other);
    ASSERT_TRUE(spinUntil([&] { return stored("palette.snow") == QJsonValue(other); })) << "the colour was not written";
    QQuickItem* speed = control("speed");
    ASSERT_NE(speed, nullptr);
    const QPointF left = speed->mapToScene(QPointF(speed->width() * 0.02, speed->height() / 2));
    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, left.toPoint());
    ASSERT_TRUE(spinUntil([&] { return stored("speed").toDouble() < 0.4; })) << "the speed was not written";
    page.grabWindow().save(QDir::tempPath() + "/glimfen-plasma-config-page.png");

    // Another program's change shows on the page.
    store().setText("style", "rain");
    EXPECT_TRUE(spinUntil([&] { return control("style-rain")->property("checked").toBool(); }));
    EXPECT_FALSE(control("style-snow")->property("checked").toBool());
    EXPECT_TRUE(settings->property("problem").toString().isEmpty()) << settings->property("problem").toString().toStdString();
}

// A Qt Quick timer ticking every 5 ms on the GUI thread, as plasmashell's animations
// would: the longest gap between two ticks, and the time lost in gaps over 16 ms (a frame
// missed), while it lives. Reported, not judged: a loaded machine makes its own gaps.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_clock.restart();
            m_longest = std::max(m_longest, gap);
            if (gap > 16)
                m_lost += gap - 5;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }
    qint64 lost() const { return m_lost; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0, m_lost = 0;
};

// A guest's drawing never runs on plasmashell's GUI thread: the device is set up, every
// style's shaders compiled, its model built and its frames drawn and read back with the
// module's context current on a thread of its own, from the first item to the last, while
// the user goes through every style (and pauses). The GUI thread's longest gap is reported.
TEST(WallpaperGuest, drawsEveryStyleOffTheGuiThread)
{
    store().setText("style", "mesh");
    store().setBoolean("paused", false);
    const int before = g_guiContexts;
    {
        Scene scene;
        ASSERT_NE(scene.item(), nullptr);
        ASSERT_TRUE(scene.advance(3)) << "no frames";
        StallMeter stalls;
        for (const glimfen::StyleChoice& style : glimfen::styleChoices()) {
            SCOPED_TRACE(style.id);
            const int parses = scene.item()->property("settingsParses").toInt();
            store().setText("style", style.id);
            ASSERT_TRUE(spinUntil([&] { return scene.item()->property("settingsParses").toInt() > parses; }));
            ASSERT_TRUE(scene.advance(3)) << "the style did not draw";
        }
        std::printf("[ stalls   ] every style in turn: longest gap %lld ms, %lld ms lost\n", stalls.longest(),
                    stalls.lost());
        RecordProperty("longestGapMs every style", int(stalls.longest()));
        store().setBoolean("paused", true);
        ASSERT_TRUE(spinUntil([&] { return !scene.running(); }));
        store().setText("style", "snow"); // a still frame of another style
        spinFor(300);
        store().setBoolean("paused", false);
        ASSERT_TRUE(spinUntil([&] { return scene.running(); }));
        ASSERT_TRUE(scene.advance(3));
    }
    EXPECT_EQ(g_guiContexts - before, 0) << "the module's context was made current on the GUI thread";
    store().setText("style", "mesh");
}

// What happens to the names in a folder (inotify): opened, read, written, made, moved,
// removed, their attributes changed.
class FolderEvents {
public:
    explicit FolderEvents(const std::string& folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, folder.c_str(),
                          IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                              IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderEvents() { ::close(m_fd); }
    // Events since the last call, as "name: what" lines.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return out;
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                const std::string name = e->len ? e->name : ".";
                static const std::pair<std::uint32_t, const char*> kinds[] = {
                    {IN_OPEN, "opened"},   {IN_CLOSE_NOWRITE, "closed"},  {IN_CLOSE_WRITE, "written"},
                    {IN_MODIFY, "changed"}, {IN_ATTRIB, "attributes"},    {IN_CREATE, "made"},
                    {IN_DELETE, "removed"}, {IN_MOVED_FROM, "moved away"}, {IN_MOVED_TO, "moved in"}};
                for (const auto& [bit, what] : kinds)
                    if (e->mask & bit)
                        out.push_back(name + ": " + what);
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

private:
    int m_fd = -1;
};

// Bytes read by this process's GUI (main) thread so far (/proc's rchar: every read
// call's bytes, files and sockets alike).
long long guiThreadBytesRead()
{
    std::ifstream io("/proc/self/task/" + std::to_string(::getpid()) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Another process holding the settings' lock (the store's worker), until destroyed.
class LockHolder {
public:
    explicit LockHolder(const std::string& file)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::execl(GLIMFEN_STORE_WORKER, GLIMFEN_STORE_WORKER, "hold", file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char said[7] = {};
        m_locked = ::read(fds[0], said, 6) == 6 && std::string(said) == "locked";
        ::close(fds[0]);
    }
    ~LockHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

// The settings file replaced the way a program replaces it: a new file renamed over it
// (made outside the folder, so that only the rename shows there).
void replaceSettings(const std::string& bytes)
{
    const std::string file = store().path();
    const std::string temp = DefaultsStore::folder() + "/../desktop.json.new";
    std::ofstream(temp, std::ios::binary) << bytes;
    ASSERT_EQ(::rename(temp.c_str(), file.c_str()), 0);
}

// Inside plasmashell the plugin only reads desktop.json, off plasmashell's GUI thread:
// whatever the file holds and whoever holds its lock, the plugin opens nothing but the
// file itself, moves, writes or makes nothing in the folder, leaves the file as it is,
// and parses it once for each change, the GUI thread reading none of it. Nor does it
// trim plasmashell's heap after a change.
TEST_F(Wallpaper, readsTheSettingsOnlyAndOffTheGuiThread)
{
    const std::string folder = DefaultsStore::folder();
    const std::string filler(15 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        bool lockHeld;
        bool paused; // what the file says, as the items show it
    };
    const Case cases[] = {
        {"a broken file", "{\"style\": \"mesh\", \"paused\": true, oops", false, true},
        {"a broken file while another process holds the settings lock", "{\"style\": \"mesh\", \"paused\": false, oops",
         true, false},
        {"a large valid file", "{\"style\": \"mesh\", \"paused\": true, \"filler\": \"" + filler + "\"}", false, true},
        {"the large file changed", "{\"style\": \"mesh\", \"paused\": false, \"filler\": \"" + filler + "\"}", false,
         false},
    };
    const int trims = g_trims;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LockHolder> holder;
        if (c.lockHeld) {
            holder = std::make_unique<LockHolder>(store().path());
            ASSERT_TRUE(holder->locked());
        }
        const int parses = scene->item()->property("settingsParses").toInt();
        replaceSettings(c.bytes);
        struct stat before{};
        ASSERT_EQ(::stat(store().path().c_str(), &before), 0);
        FolderEvents events(folder);
        const long long guiRead = guiThreadBytesRead();
        StallMeter stalls;
        ASSERT_TRUE(spinUntil([&] { return scene->running() == !c.paused; })) << "the change did not reach the items";
        spinFor(500); // anything the plugin would do after
        const long long guiBytes = guiThreadBytesRead() - guiRead;
        std::printf("[ stalls   ] %s: longest gap %lld ms, %lld ms lost\n", c.name, stalls.longest(), stalls.lost());
        RecordProperty(std::string("longestGapMs ") + c.name, int(stalls.longest()));

        const std::vector<std::string> seen = events.take();
        EXPECT_NE(std::find(seen.begin(), seen.end(), "desktop.json: opened"), seen.end()) << "the file was not read";
        for (const std::string& e : seen)
            EXPECT_TRUE(e == "desktop.json: opened" || e == "desktop.json: closed") << e;
        struct stat after{};
        ASSERT_EQ(::stat(store().path().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(fileBytes(store().path()), c.bytes) << "the file was changed";
        EXPECT_EQ(scene->item()->property("settingsParses").toInt(), parses + 1) << "one parse for one change";
        if (c.bytes.size() > filler.size())
            EXPECT_LT(guiBytes, (long long)(filler.size() / 2)) << "the GUI thread read the file";
    }
    EXPECT_EQ(g_trims - trims, 0) << "plasmashell's heap was trimmed";
    store().remove("filler");
}

// The last item takes everything the module started in plasmashell with it: the
// process's threads are the ones it had before (the driver's rasterizer threads, the
// settings reader), and the wallpaper chosen again draws again.
TEST(WallpaperThreads, theLastItemLeavesNoThreadBehindAndTheWallpaperDrawsAgainWhenChosenAgain)
{
    // A thread that ends while it is listed is not counted (the render thread ends by itself).
    auto threads = [] {
        std::multiset<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
            char name[64];
            const int fd = ::open((e.path() / "comm").c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t n = fd >= 0 ? ::read(fd, name, sizeof name) : -1;
            if (fd >= 0)
                ::close(fd);
            if (n > 0)
                names.insert(std::string(name, std::size_t(n)));
        }
        return names;
    };
    // What plasmashell has before it ever shows our wallpaper: its buses, a Qt Quick scene.
    QDBusConnection::sessionBus();
    QDBusConnection::systemBus();
    {
        QQuickView plain;
        plain.setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick%0ARectangle { width: 10; height: 10 }")));
        plain.show();
        spinFor(200);
    }
    spinFor(200);
    const std::multiset<std::string> baseline = threads();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("chosen " + std::to_string(round) + " time(s)");
        {
            Scene scene;
            ASSERT_NE(scene.item(), nullptr);
            ASSERT_TRUE(scene.advance(3)) << "no frames";
            EXPECT_GT(threads().size(), baseline.size()) << "no threads of the wallpaper's to see going";
        }
        EXPECT_TRUE(spinUntil([&] { return threads() == baseline; }, 5000));
        std::multiset<std::string> left = threads();
        for (const std::string& n : baseline)
            if (auto it = left.find(n); it != left.end())
                left.erase(it);
        for (const std::string& n : left)
            ADD_FAILURE() << "left behind: " << n;
    }
}

// Run with a shader source that is not there yet (GLIMFEN_TEST_MISSING_SHADERS): the
// items show a plain colour, never black, and the status says what failed and what to
// do; a change of the settings tries again (the source put back, but broken: another
// reason, one more line), and so does a change of the shader file (a good one: drawing).
TEST(WallpaperFault, aRendererThatCannotStartShowsAPlainColourSaysWhyAndIsTriedAgain)
{
    static QStringList lines;
    static QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (QByteArray(context.category) == "glimfen.wallpaper" && type == QtWarningMsg)
                lines << text;
            previous(type, context, text);
        });
    const QString shader = qEnvironmentVariable("GLIMFEN_SHADERS");
    const QString statusFile = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/glimfen-desktop-wallpaper.status";
    auto status = [&] { return QString::fromStdString(fileBytes(statusFile.toStdString())).trimmed(); };
    const std::string good = fileBytes(GLIMFEN_SOURCE_DIR "/resources/shaders/Shaders.glsl");
    ASSERT_FALSE(good.empty());
    {
        Scene scene;
        ASSERT_NE(scene.item(), nullptr);
        ASSERT_TRUE(spinUntil([&] { return !scene.item()->property("failure").toString().isEmpty(); }));
        const QString failure = scene.item()->property("failure").toString();
        EXPECT_TRUE(failure.contains(shader + " is missing")) << failure.toStdString();
        EXPECT_TRUE(failure.contains("Reinstall Glimfen Desktop")) << failure.toStdString();
        EXPECT_EQ(status(), failure) << "the program reads what the items say";
        spinFor(300);
        EXPECT_EQ(scene.frames(), 0);
        const QImage picture = scene.grab();
        EXPECT_EQ(picture.pixel(0, 0), picture.pixel(picture.width() - 1, picture.height() - 1)) << "not plain";
        EXPECT_GT(meanLevel(picture, 0, picture.width()), 20.0) << "black";
        EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();

        // The source put back, broken: a change of the settings tries again.
        QDir().mkpath(QFileInfo(shader).path());
        std::ofstream(shader.toStdString()) << good << "\nthis is not GLSL;\n";
        store().setText("style", "snow");
        ASSERT_TRUE(spinUntil([&] { return scene.item()->property("failure").toString().contains("did not compile"); }));
        EXPECT_EQ(status(), scene.item()->property("failure").toString());
        EXPECT_EQ(lines.size(), 2);

        // A good source in its place: the shader file's change tries again, and it draws.
        std::ofstream(shader.toStdString()) << good;
        ASSERT_TRUE(scene.advance(3)) << "not tried again when the shader file changed";
        EXPECT_TRUE(scene.item()->property("failure").toString().isEmpty());
        EXPECT_EQ(status(), "running");
        EXPECT_GT(meanLevel(scene.grab(), 0, 320), 8.0);
    }
    EXPECT_FALSE(QFile::exists(statusFile)) << "the status outlived the last item";
    qInstallMessageHandler(previous);
}

} // namespace
