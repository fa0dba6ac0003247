#include "plasma/wallpaper_hub.h"

#include <dlfcn.h>

#include <filesystem>

#include <QDBusConnection>
#include <QDir>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "desktop/global_space.h"
#include "desktop/logind_session_source.h"
#include "desktop/native_renderer.h"
#include "desktop/power_profiles_source.h"
#include "desktop/screen_identity.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/shared_prefs.h"
#include "plasma/item_view.h"
#include "plasma/module_context.h"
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

// Our shader source, found from the module's own file: plasmashell is not a program of
// ours, so the usual search beside the running program does not apply. A module in the
// build tree reads the source tree's copy.
std::string moduleShaderSource()
{
    namespace fs = std::filesystem;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&moduleShaderSource), &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(info.dli_fname, ec);
    if (ec)
        return {};
    const fs::path build = fs::weakly_canonical(GLIMFEN_PLASMA_BUILD_TREE, ec);
    if (!ec) {
        const auto rel = file.lexically_relative(build);
        if (!rel.empty() && *rel.begin() != "..")
            return GLIMFEN_PLASMA_SOURCE_RESOURCES "/shaders/Shaders.glsl";
    }
    for (fs::path p = file.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        const fs::path candidate = p / "share/glimfen-desktop/shaders/Shaders.glsl";
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return {};
}

// The device's context, made once for the process; null when there is none.
ModuleGlContext* deviceContext()
{
    static ModuleGlContext* const context = [] {
        render::setShaderSourcePath(moduleShaderSource());
        std::string why;
        std::unique_ptr<ModuleGlContext> made = ModuleGlContext::create(&why);
        if (!made) {
            qCWarning(glimfenWallpaper, "glimfen wallpaper: no OpenGL 3.3 core context (%s): the wallpaper stays dark",
                      why.c_str());
            return static_cast<ModuleGlContext*>(nullptr);
        }
        auto* held = static_cast<ModuleGlContext*>(render::Device::startWith(std::move(made)));
        if (!held) {
            qCWarning(glimfenWallpaper, "glimfen wallpaper: the GPU device could not be set up: the wallpaper stays dark");
            return held;
        }
        if (render::NativeBackground::available())
            qCInfo(glimfenWallpaper, "glimfen wallpaper: drawing with %s", held->name());
        else
            qCWarning(glimfenWallpaper, "glimfen wallpaper: %s: the wallpaper stays still and dark",
                      render::Device::unavailableReason().c_str());
        held->release();
        return held;
    }();
    return context;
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
            m_item->showDark();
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
    for (const Entry& e : g_hub->m_items)
        if (e.item == &item)
            return g_hub->m_screensChanged();
}

void WallpaperHub::coverageChanged()
{
    if (g_hub)
        g_hub->m_coverageChanged();
}

WallpaperHub::WallpaperHub() = default;

WallpaperHub::~WallpaperHub()
{
    m_controller.reset();
    if (m_context)
        m_context->release();
}

void WallpaperHub::start()
{
    m_context = deviceContext();
    m_prefs = std::make_unique<SharedPrefs>(Prefs::shared());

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
    p.useRenderDevice(m_context != nullptr);
    ModuleGlContext* const context = m_context;
    if (context)
        p.makeRenderer = [context](WindowHost& host) -> std::unique_ptr<BackgroundRenderer> {
            auto* h = dynamic_cast<ItemHost*>(&host);
            if (!h || !h->item())
                return nullptr;
            return std::make_unique<NativeRenderer>(std::make_unique<ItemView>(*h->item(), *context));
        };
    // No page to fall back to here: an item whose renderer cannot run stays dark (the
    // reason was logged once with the device).
    p.makePage = [](WindowHost&) { return std::unique_ptr<WebPage>(); };

    m_controller = std::make_unique<DesktopController>(*m_prefs, std::move(p));
    m_controller->onScreensChanged = [this] {
        for (const ScreenInfo& s : screens())
            if (WallpaperItem* i = item(s.displayID))
                i->setScreenId(s.stableID);
    };
    watchStore();
    m_controller->start();
    if (m_context)
        m_context->release();
}

std::vector<ScreenInfo> WallpaperHub::screens() const
{
    std::vector<ScreenInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const GlobalSpace space(primary ? primary->geometry() : QRect());
    for (const Entry& e : m_items) {
        QQuickWindow* w = e.item ? e.item->window() : nullptr;
        QScreen* screen = w ? w->screen() : nullptr;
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
        if (w && w->screen() && w->screen()->geometry() == geometry && e.item->covered())
            return true;
    }
    return false;
}

WallpaperItem* WallpaperHub::item(std::uint32_t displayID) const
{
    for (const Entry& e : m_items)
        if (e.id == displayID)
            return e.item;
    return nullptr;
}

const char* WallpaperHub::stillness(const WallpaperItem& item)
{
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

void WallpaperHub::watchStore()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        m_storeTimer = std::make_unique<QTimer>();
        m_storeTimer->setSingleShot(true);
        m_storeTimer->setInterval(50); // a burst of writes is one change
        QObject::connect(m_storeTimer.get(), &QTimer::timeout, [this] { storeChanged(); });
        auto later = [this] { m_storeTimer->start(); };
        QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, later);
        QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, later);
    }
    // The store replaces its file by renaming a new one over it: the folder is watched
    // (made when missing, as the store's first write would), and the file while it exists.
    const QString folder = QString::fromStdString(DefaultsStore::folder());
    const QString file = folder + QLatin1Char('/') + QLatin1String(DefaultsStore::fileName(DefaultsStore::Domain::desktop));
    QDir().mkpath(folder);
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    if (!m_watcher->files().contains(file) && QFile::exists(file))
        m_watcher->addPath(file);
}

void WallpaperHub::storeChanged()
{
    watchStore();
    m_controller->applyPrefs();
    for (const ScreenInfo& s : screens())
        for (auto& w : m_controller->windows())
            if (w->screenID() == s.displayID) {
                // A paused renderer draws a frame for new strips: only when they changed.
                const EdgeStrips strips = m_prefs->strips(s.stableID);
                if (!(strips == w->strips()))
                    w->setStrips(strips);
            }
    if (m_context)
        m_context->release();
}

} // namespace glimfen::plasma
