#include "plasma/wallpaper_hub.h"

#include <cstdint>
#include <unistd.h>

#include <filesystem>

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "desktop/global_space.h"
#include "desktop/logind_session_source.h"
#include "desktop/plasma_wallpaper.h"
#include "desktop/native_renderer.h"
#include "desktop/power_profiles_source.h"
#include "desktop/screen_identity.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/shared_prefs.h"
#include "plasma/item_renderer.h"
#include "plasma/module_context.h"
#include "plasma/module_files.h"
#include "plasma/render_thread.h"
#include "plasma/settings_reader.h"
#include "plasma/wallpaper_item.h"
#include "render/device.h"
#include "render/native_background.h"
#include "render/shader_library.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"

Q_LOGGING_CATEGORY(glimfenWallpaper, "glimfen.wallpaper", QtInfoMsg)

namespace glimfen::plasma {

namespace {

std::unique_ptr<WallpaperHub> g_hub;
int g_generations = 0;

// The render device on a context of our own, ending its display with it (no one else in
// plasmashell uses Mesa's surfaceless display); null with the reason in words when there
// is no device, or its shaders cannot be had: then nothing of it is left. On the render
// thread, where the shader library is compiled.
ModuleGlContext* startDevice(const std::string& shaderPath, QString* failure)
{
    std::string why;
    std::unique_ptr<ModuleGlContext> made = ModuleGlContext::create(&why);
    if (!made) {
        *failure = QStringLiteral("Glimfen Desktop\u2019s wallpaper cannot draw: there is no OpenGL 3.3 context (%1).")
                       .arg(QString::fromStdString(why));
        return nullptr;
    }
    auto* held = static_cast<ModuleGlContext*>(render::Device::startWith(std::move(made)));
    if (held && render::NativeBackground::available()) {
        qCInfo(glimfenWallpaper, "glimfen wallpaper: drawing with %s", held->name());
        held->release();
        return held;
    }
    if (!held) {
        *failure = QStringLiteral("Glimfen Desktop\u2019s wallpaper cannot draw: the GPU device could not be set up.");
    } else if (std::error_code ec; shaderPath.empty() || !std::filesystem::is_regular_file(shaderPath, ec) ||
                                   ::access(shaderPath.c_str(), R_OK) != 0) {
        *failure = QStringLiteral("Glimfen Desktop\u2019s wallpaper cannot draw: its shader file %1 is missing. "
                                  "Reinstall Glimfen Desktop.")
                       .arg(shaderPath.empty() ? QStringLiteral("(share/glimfen-desktop/shaders/Shaders.glsl)")
                                               : QString::fromStdString(shaderPath));
    } else {
        // What went wrong in this run: the source unreadable or the compiler's first message.
        *failure = QStringLiteral("Glimfen Desktop\u2019s wallpaper cannot draw: %1. Reinstall Glimfen Desktop.")
                       .arg(QString::fromStdString(render::Device::unavailableReason()));
    }
    render::Device::end();
    return nullptr;
}

// What changes when a file is replaced, written or removed.
QString fileStamp(const std::string& path)
{
    const QFileInfo f(QString::fromStdString(path));
    if (!f.exists())
        return {};
    return QString::number(f.size()) + QLatin1Char(' ') + QString::number(f.lastModified().toMSecsSinceEpoch()) +
           QLatin1Char(' ') + QString::number(f.metadataChangeTime().toMSecsSinceEpoch());
}

class ItemScreens final : public ScreenSource {
public:
    explicit ItemScreens(const WallpaperHub& hub) : m_hub(hub) {}
    std::vector<ScreenInfo> screens() override { return m_hub.screens(); }

private:
    const WallpaperHub& m_hub;
};

class ItemCoverage final : public CoverageSource {
public:
    explicit ItemCoverage(const WallpaperHub& hub) : m_hub(hub) {}
    bool covered(const QRect& geometry) override { return m_hub.covered(geometry); }

private:
    const WallpaperHub& m_hub;
};

// The item as the controller's desktop window: Plasma places and shows it.
class ItemHost final : public WindowHost {
public:
    ItemHost(WallpaperItem* item, const QRect& geometry) : m_item(item), m_geometry(geometry) {}
    void place(const QRect& geometry) override { m_geometry = geometry; }
    QRect geometry() const override { return m_geometry; }
    bool isVisible() const override { return true; }
    void orderFront() override {}
    void close() override
    {
        if (m_item)
            m_item->showPlain();
    }
    // Shown and not minimised: whether windows cover the screen is `covered`'s business
    // (Plasma's desktop window is never covered by windows in the window system's sense:
    // it is below them all, and a compositor keeps it exposed).
    bool isExposed() const override
    {
        const QQuickWindow* w = m_item ? m_item->window() : nullptr;
        return w && m_item->isVisible() && w->isVisible() && w->visibility() != QWindow::Minimized;
    }
    WallpaperItem* item() const { return m_item; }

private:
    // Goes null when the item is destroyed before the host, which close() and isExposed() test
    // for.
    QPointer<WallpaperItem> m_item;
    QRect m_geometry;
};

} // namespace

WallpaperHub* WallpaperHub::instance()
{
    return g_hub.get();
}

void WallpaperHub::add(WallpaperItem& item)
{
    auto named = [&item](std::uint32_t id) {
        // The screen's id is known before the item's first line in the log.
        QQuickWindow* w = item.window();
        if (w && w->screen())
            item.setScreenId(stableID(*w->screen(), id));
    };
    if (!g_hub) {
        named(1);
        g_hub.reset(new WallpaperHub);
        g_hub->m_items.push_back({g_hub->m_nextID++, &item});
        g_hub->start();
        return;
    }
    for (const Entry& e : g_hub->m_items)
        if (e.item == &item)
            return placementChanged(item);
    named(g_hub->m_nextID);
    g_hub->m_items.push_back({g_hub->m_nextID++, &item});
    item.setFailure(g_hub->m_failure);
    g_hub->m_screensChanged();
}
void WallpaperHub::remove(WallpaperItem& item)
{
    if (!g_hub)
        return;
    auto& items = g_hub->m_items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const Entry& e) { return e.item == &item; });
    if (it == items.end())
        return;
    items.erase(it);
    if (items.empty())
        g_hub.reset();
    else
        g_hub->m_screensChanged();
}

void WallpaperHub::placementChanged(WallpaperItem& item)
{
    if (!g_hub)
        return;
    // An item can report here before it has joined, when its visibility changes while it has no
    // window: it is passed over.
    for (const Entry& e : g_hub->m_items)
        if (e.item == &item)
            return g_hub->m_screensChanged();
}

void WallpaperHub::coverageChanged()
{
    if (g_hub)
        g_hub->m_coverageChanged();
}

WallpaperHub::WallpaperHub() : m_generation(++g_generations) {}

WallpaperHub::~WallpaperHub()
{
    m_watcher.reset();
    m_filesTimer.reset();
    m_reader.reset();
    stopRenderer();
    m_thread.reset(); // the device ends on it, after the renderers; nothing here waits for that
    removePlasmaWallpaperStatus();
}

void WallpaperHub::start()
{
    render::setShaderSourcePath(moduleResource("shaders/Shaders.glsl"));
    m_shaderPath = render::shaderSourcePath();
    m_store = std::make_unique<DefaultsStore>(DefaultsStore::folder() + "/" +
                                                  DefaultsStore::fileName(DefaultsStore::Domain::desktop),
                                              StoreFile::Access::readOnly);
    m_prefsView = std::make_unique<Prefs>(*m_store);
    m_prefs = std::make_unique<SharedPrefs>(*m_prefsView);
    m_screensChanged = [] {};
    m_coverageChanged = [] {};
    // The device, if one was made, is ended last on the render thread (a start whose result
    // came after the last item went included): its context, display and the driver's threads.
    m_thread = std::make_unique<RenderThread>([] {
        if (render::Device::shared())
            render::Device::end();
    });
    watchFiles();
    m_reader = std::make_unique<SettingsReader>(m_store->path(), [this](QJsonObject content) {
        settingsRead(std::move(content));
    });
    m_reader->request();
}

int WallpaperHub::settingsParses() const
{
    return m_reader ? m_reader->parses() : 0;
}

void WallpaperHub::settingsRead(QJsonObject content)
{
    m_store->adopt(std::move(content));
    m_settingsIn = true;
    if (!m_controller) {
        startRenderer();
        return;
    }
    m_controller->applyPrefs();
    for (const ScreenInfo& s : screens())
        for (auto& w : m_controller->windows())
            if (w->screenID() == s.displayID) {
                // A paused renderer draws a frame for new strips: only when they changed.
                const EdgeStrips strips = m_prefs->strips(s.stableID);
                if (!(strips == w->strips()))
                    w->setStrips(strips);
            }
}

void WallpaperHub::setFailure(const QString& failure)
{
    // One line for each new reason (the wallpaper chosen again with the same fault says nothing).
    static QString logged;
    if (!failure.isEmpty() && failure != logged)
        qCWarning(glimfenWallpaper, "glimfen wallpaper: %s", qUtf8Printable(failure));
    logged = failure;
    m_failure = failure;
    for (const Entry& e : m_items)
        if (e.item)
            e.item->setFailure(failure);
    writePlasmaWallpaperStatus(failure.isEmpty() ? QStringLiteral("running") : failure);
}

void WallpaperHub::startRenderer()
{
    if (m_controller || m_starting || !m_settingsIn)
        return;
    m_starting = true;
    m_shaderStamp = fileStamp(m_shaderPath);
    m_thread->post([path = m_shaderPath, generation = m_generation] {
        QString failure;
        ModuleGlContext* context = startDevice(path, &failure);
        std::string name = context ? context->name() : "";
        RenderThread::toGui([generation, context, failure, name] {
            // A hub gone meanwhile leaves the device to its render thread's end.
            if (g_hub && g_hub->m_generation == generation)
                g_hub->deviceStarted(context, failure, name);
        });
    });
}

void WallpaperHub::deviceStarted(ModuleGlContext* context, const QString& failure, const std::string& renderer)
{
    m_starting = false;
    setFailure(failure);
    if (!context)
        return;
    m_context = context;

    DesktopPlatform p;
    auto itemScreens = std::make_unique<ItemScreens>(*this);
    auto itemCoverage = std::make_unique<ItemCoverage>(*this);
    ItemScreens* screenSource = itemScreens.get();
    ItemCoverage* coverageSource = itemCoverage.get();
    m_screensChanged = [screenSource] {
        if (screenSource->onChanged)
            screenSource->onChanged();
    };
    m_coverageChanged = [coverageSource] {
        if (coverageSource->onChanged)
            coverageSource->onChanged();
    };
    p.screens = std::move(itemScreens);
    p.coverage = std::move(itemCoverage);
    p.power = std::make_unique<PowerProfilesSource>(QDBusConnection::systemBus());
    // The desktop's screen locker (org.freedesktop.ScreenSaver on Plasma) and logind.
    p.sleep = std::make_unique<ScreenSleepSource>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), nullptr);
    p.session = std::make_unique<LogindSessionSource>(QDBusConnection::systemBus());
    p.makeHost = [this](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<ItemHost>(item(s.displayID), s.geometry);
    };
    p.useRenderDevice(true);
    // As the render thread found the device: the GUI thread asks the device nothing (its
    // lock is the render thread's too).
    p.nativeAvailable = [] { return true; };
    p.glRenderer = [renderer] { return renderer; };
    // plasmashell's heap is not ours to trim, and trimming a large one takes its GUI thread long.
    p.trimHeap = false;
    p.makeRenderer = [this, context](WindowHost& host) -> std::unique_ptr<BackgroundRenderer> {
        auto* h = dynamic_cast<ItemHost*>(&host);
        if (!h || !h->item())
            return nullptr;
        return std::make_unique<ItemRenderer>(*m_thread, *h->item(), *context);
    };
    // No page to fall back to here.
    p.makePage = [](WindowHost&) { return std::unique_ptr<WebPage>(); };

    m_controller = std::make_unique<DesktopController>(*m_prefs, std::move(p));
    m_controller->onScreensChanged = [this] {
        for (const ScreenInfo& s : screens())
            if (WallpaperItem* i = item(s.displayID))
                i->setScreenId(s.stableID);
    };
    m_controller->start();
}

void WallpaperHub::stopRenderer()
{
    m_screensChanged = [] {};
    m_coverageChanged = [] {};
    m_controller.reset(); // the renderers and everything they made with the device, on the render thread
    m_context = nullptr;  // ended there too, by the render thread's last work
}

std::vector<ScreenInfo> WallpaperHub::screens() const
{
    std::vector<ScreenInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const GlobalSpace space(primary ? primary->geometry() : QRect());
    for (const Entry& e : m_items) {
        QQuickWindow* w = e.item ? e.item->window() : nullptr;
        QScreen* screen = w ? w->screen() : nullptr;
        // An item without a window or screen is left out, so to the controller its screen is gone
        // until a later placement change.
        if (!screen)
            continue;
        ScreenInfo s;
        s.displayID = e.id;
        s.stableID = stableID(*screen, e.id);
        s.geometry = screen->geometry();
        s.frame = space.frame(s.geometry);
        s.backingScale = w->effectiveDevicePixelRatio();
        s.screen = screen;
        out.push_back(s);
    }
    return out;
}

bool WallpaperHub::covered(const QRect& geometry) const
{
    for (const Entry& e : m_items) {
        QQuickWindow* w = e.item ? e.item->window() : nullptr;
        // Screens are matched by geometry alone: of two that mirror each other, both at 0,0 with
        // 1920x1080, a covered item on one covers both.
        if (w && w->screen() && w->screen()->geometry() == geometry && e.item->covered())
            return true;
    }
    return false;
}

WallpaperItem* WallpaperHub::item(std::uint32_t displayID) const
{
    // Ids only count up within one hub, so the id of an item that left finds nothing rather than a
    // newer item.
    for (const Entry& e : m_items)
        if (e.id == displayID)
            return e.item;
    return nullptr;
}

const char* WallpaperHub::stillness(const WallpaperItem& item)
{
    if (!m_controller)
        return m_failure.isEmpty() ? "not started" : "cannot draw";
    for (const Entry& e : m_items) {
        if (e.item != &item)
            continue;
        for (auto& w : m_controller->windows()) {
            if (w->screenID() != e.id)
                continue;
            switch (m_controller->stillness(*w)) {
            case DesktopController::Stillness::running: return "running";
            case DesktopController::Stillness::paused: return "paused";
            case DesktopController::Stillness::asleep: return "screens asleep or locked";
            case DesktopController::Stillness::sessionInactive: return "session inactive";
            case DesktopController::Stillness::powerSaver: return "power saver";
            case DesktopController::Stillness::covered: return "covered";
            case DesktopController::Stillness::hidden: return "hidden";
            case DesktopController::Stillness::underIcons: return "under icons";
            }
        }
    }
    return "no renderer";
}

void WallpaperHub::watchFiles()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        m_filesTimer = std::make_unique<QTimer>();
        m_filesTimer->setSingleShot(true);
        m_filesTimer->setInterval(50); // a burst of writes is one change
        QObject::connect(m_filesTimer.get(), &QTimer::timeout, [this] { filesChanged(); });
        auto later = [this] { m_filesTimer->start(); };
        QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, later);
        QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, later);
    }
    // The store replaces its file by renaming a new one over it, and an installation the
    // shader file: the folders are watched, and the files while they exist. The settings
    // folder is not made here (a guest makes nothing in the user's folders): while it is
    // missing its parent is watched.
    const QString folder = QString::fromStdString(DefaultsStore::folder());
    const QString file = folder + QLatin1Char('/') + QLatin1String(DefaultsStore::fileName(DefaultsStore::Domain::desktop));
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')));
    const QString shader = QString::fromStdString(m_shaderPath);
    const bool haveFolder = QFileInfo(folder).isDir();
    QStringList paths{haveFolder ? folder : parent, file};
    if (!shader.isEmpty())
        paths << shader << shader.left(shader.lastIndexOf(QLatin1Char('/')));
    // The parent (~/.config, busy with every program's settings) only until the folder is there.
    if (haveFolder && m_watcher->directories().contains(parent))
        m_watcher->removePath(parent);
    for (const QString& p : paths)
        if (!m_watcher->files().contains(p) && !m_watcher->directories().contains(p) && QFileInfo::exists(p))
            m_watcher->addPath(p);
}

void WallpaperHub::filesChanged()
{
    watchFiles();
    m_reader->request(); // a change of the settings tries a renderer that failed again
    // So does a shader file put back or replaced.
    if (!m_failure.isEmpty() && !m_controller && !m_starting && fileStamp(m_shaderPath) != m_shaderStamp)
        startRenderer();
}

} // namespace glimfen::plasma
