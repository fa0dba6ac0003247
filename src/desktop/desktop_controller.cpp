#include "desktop/desktop_controller.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QDebug>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>

#include "render/device.h"
#include "render/native_background.h"

namespace glimfen {

Q_LOGGING_CATEGORY(glimfenBudget, "glimfen.desktop.budget", QtInfoMsg)
// Each screen's state when one changes: "state: 0,0 1920x1080 running; 1920,0 1280x1024 covered".
Q_LOGGING_CATEGORY(glimfenState, "glimfen.desktop.state", QtWarningMsg)

namespace {
// The pointer is not on this screen.
constexpr double offScreen = -9999;

// A closed window or a new style frees megabytes of simulation and picture buffers. glibc
// keeps freed memory for reuse, and after the first large block is freed it also serves
// the next large ones from its heaps rather than mapping them apart: over a day of
// monitors coming and going and styles changing, what it keeps grows in steps (tens of
// megabytes in an hour's soak) though nothing is lost. Handing the free pages back
// after these rare events keeps the resident size where the running windows put it.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace

void DesktopPlatform::useRenderDevice(bool haveContext)
{
    nativeAvailable = [haveContext] { return haveContext && render::NativeBackground::available(); };
    cpu = std::make_unique<ProcessCpuSource>();
    glRenderer = [] {
        const render::Device* d = render::Device::shared();
        return d ? std::string(d->name()) : std::string();
    };
}

DesktopController::DesktopController(DesktopPrefs& prefs, DesktopPlatform platform)
    : m_prefs(prefs), m_platform(std::move(platform))
{
}

DesktopController::~DesktopController()
{
    m_budgetTimer.reset();
    m_mouseTimer.reset();
    m_windows.clear();
}

void DesktopController::start()
{
    // A session that starts locked or switched away, or displays already asleep, are
    // known before the first windows decide whether to run.
    if (m_platform.session)
        m_sessionInactive = !m_platform.session->active();
    if (m_platform.sleep)
        m_screensAsleep = m_platform.sleep->asleep();
    rebuildWindows();

    // The controller owns every source: a callback can never outlive it.
    m_platform.screens->onChanged = [this] { rebuildWindows(); };
    if (m_platform.power)
        m_platform.power->onChanged = [this] { updateRunning(); };
    if (m_platform.coverage)
        m_platform.coverage->onChanged = [this] { updateRunning(); };
    if (m_platform.sleep) {
        m_platform.sleep->onSleep = [this] {
            m_screensAsleep = true;
            updateRunning();
        };
        m_platform.sleep->onWake = [this] {
            m_screensAsleep = false;
            updateRunning();
        };
    }
    if (m_platform.session) {
        m_platform.session->onResignActive = [this] {
            m_sessionInactive = true;
            updateRunning();
        };
        m_platform.session->onBecomeActive = [this] {
            m_sessionInactive = false;
            updateRunning();
        };
    }
}

void DesktopController::rebuildWindows()
{
    const std::vector<ScreenInfo> screens = m_platform.screens->screens();
    auto screenWithID = [](const std::vector<ScreenInfo>& list, std::uint32_t id) -> const ScreenInfo* {
        for (const ScreenInfo& s : list)
            if (s.displayID == id)
                return &s;
        return nullptr;
    };

    // Stale windows go; the others keep their order.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (!screenWithID(screens, (*it)->screenID())) {
            (*it)->close();
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }

    for (const ScreenInfo& screen : screens) {
        DesktopWindow* existing = nullptr;
        for (auto& w : m_windows)
            if (w->screenID() == screen.displayID) {
                existing = w.get();
                break;
            }
        if (existing) {
            existing->setScreenID(screen.displayID);
            existing->moveTo(screen);
        } else {
            auto window = std::make_unique<DesktopWindow>(screen, m_platform.makeHost(screen));
            window->host().onExposureChanged = [this] { updateRunning(); };
            window->host().orderFront();
            m_windows.push_back(std::move(window));
        }
    }

    // Settings first (a new window's renderer starts with default strips), then each
    // window's own stored strips.
    applyPrefs();

    const std::vector<ScreenInfo> fresh = m_platform.screens->screens();
    for (auto& w : m_windows)
        if (const ScreenInfo* s = screenWithID(fresh, w->screenID()))
            w->setStrips(m_prefs.strips(s->stableID));

    if (onScreensChanged)
        onScreensChanged();
    if (m_platform.trimHeap)
        releaseFreedMemory();
}

void DesktopController::applyPrefs()
{
    const std::optional<NativeSettings> ns = m_prefs.nativeSettings();
    if (ns && m_platform.nativeAvailable && m_platform.nativeAvailable()) {
        configureBudget(*ns);
        for (auto& w : m_windows) {
            w->useNative(m_platform.makeRenderer);
            if (BackgroundRenderer* r = w->renderer()) {
                r->apply(*ns);
                r->setQuality(m_budget.level().scale, m_budget.active() ? m_budget.level().fps : 0);
            }
        }
        updateRunning();
        if (m_platform.trimHeap)
            releaseFreedMemory();
        return;
    }
    m_budget.configure(0, 1, 1, 1); // the web page has no budget

    if (!m_platform.makePage) {
        static bool told = false;
        if (!told) {
            told = true;
            qWarning("glimfen-desktop: the native renderer cannot run here and this build has no web page "
                     "to fall back to: the desktop windows stay black");
        }
    }
    const QByteArray bytes = QJsonDocument::fromVariant(m_prefs.engineSettings()).toJson(QJsonDocument::Compact);
    if (!bytes.isEmpty()) {
        const QString json = QString::fromUtf8(bytes);
        for (auto& w : m_windows)
            w->showWeb(json, m_platform.makePage);
    }
    updateRunning();
}

std::optional<GlobalPoint> DesktopController::pointer()
{
    if (!m_platform.pointer)
        return std::nullopt;
    return m_platform.pointer->position();
}

const char* DesktopController::name(Stillness s)
{
    switch (s) {
    case Stillness::running:
        return "running";
    case Stillness::paused:
        return "paused";
    case Stillness::asleep:
        return "asleep";
    case Stillness::sessionInactive:
        return "session inactive";
    case Stillness::powerSaver:
        return "power saver";
    case Stillness::covered:
        return "covered";
    case Stillness::hidden:
        return "hidden";
    case Stillness::underIcons:
        return "under icons";
    }
    return "?";
}

DesktopController::Stillness DesktopController::stillness()
{
    if (m_prefs.paused())
        return Stillness::paused;
    if (m_screensAsleep)
        return Stillness::asleep;
    if (m_sessionInactive)
        return Stillness::sessionInactive;
    if (m_platform.power && m_platform.power->powerSaver())
        return Stillness::powerSaver;
    return Stillness::running;
}

DesktopController::Stillness DesktopController::stillness(DesktopWindow& window)
{
    if (const Stillness all = stillness(); all != Stillness::running)
        return all;
    // Before exposure: a window under someone's icons is unseen for a reason the user can
    // be told.
    if (iconsOver(window))
        return Stillness::underIcons;
    if (!window.host().isExposed())
        return Stillness::hidden;
    if (m_platform.coverage && m_platform.coverage->covered(window.host().geometry()))
        return Stillness::covered;
    return Stillness::running;
}

std::optional<IconCover> DesktopController::iconsOver(DesktopWindow& window)
{
    return m_platform.coverage ? m_platform.coverage->iconsOver(window.host().geometry()) : std::nullopt;
}

void DesktopController::updateRunning()
{
    for (auto& w : m_windows) {
        const std::optional<IconCover> icons = iconsOver(*w);
        const bool givesWay = icons && icons->givesWay;
        if (givesWay && w->host().isVisible())
            w->host().withdraw();
        else if (!givesWay && !w->host().isVisible())
            w->host().orderFront();
    }

    bool anyRuns = false;
    const bool logStates = glimfenState().isDebugEnabled();
    std::string states;
    for (auto& w : m_windows) {
        const Stillness still = stillness(*w);
        const bool run = still == Stillness::running;
        if (Background* b = w->background())
            b->setRunning(run);
        anyRuns = anyRuns || run;
        if (!logStates)
            continue;
        const QRect g = w->host().geometry();
        states += (states.empty() ? "" : "; ") + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                  std::to_string(g.width()) + "x" + std::to_string(g.height()) + " " + name(still) +
                  (w->background() ? "" : " (nothing shown yet)");
    }
    if (logStates && states != m_loggedStates) {
        m_loggedStates = states;
        qCDebug(glimfenState, "state: %s", states.empty() ? "no screens" : states.c_str());
    }

    // Without a pointer source (a Wayland compositor that does not tell) there is nothing
    // to feed.
    setMouseFeed(anyRuns && m_prefs.mouse() && m_platform.pointer);
    setBudgetTimer(anyRuns && m_budget.active());
    if (m_platform.sleep)
        m_platform.sleep->setPolling(anyRuns);
}

void DesktopController::setMouseFeed(bool on)
{
    if (!on) {
        m_mouseTimer.reset();
        return;
    }
    if (m_mouseTimer)
        return;
    m_mouseTimer = std::make_unique<QTimer>();
    m_mouseTimer->setInterval(std::chrono::milliseconds(33));  // 1/30 s
    m_mouseTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_mouseTimer.get(), &QTimer::timeout, [this] { sendMouse(); });
    m_mouseTimer->start();
}

void DesktopController::sendMouse()
{
    if (!m_platform.pointer)
        return;
    const GlobalPoint p = m_platform.pointer->position();
    if (p == m_lastMouse)
        return;
    m_lastMouse = p;

    for (auto& w : m_windows) {
        const GlobalFrame& f = w->frame();
        double x = offScreen;
        double y = offScreen;
        if (f.contains(p)) {
            // Whole points from the window's top-left corner, y down.
            x = std::trunc(p.x - f.left());
            y = std::trunc(f.top() - p.y);
        }
        if (Background* b = w->background())
            b->setMouse(x, y);
    }
}

void DesktopController::configureBudget(const NativeSettings& settings)
{
    const std::string renderer = m_platform.glRenderer ? m_platform.glRenderer() : std::string();
    const bool software = softwareRenderer(renderer);
    const double percent = m_platform.cpu ? m_prefs.budgetPercent(software) : 0;
    const bool wasActive = m_budget.active();
    const double wasPercent = m_budget.percent();
    m_budget.setLowestFps(m_platform.budgetLowestFps);
    m_budget.configure(percent, settings.style.renderScale, settings.style.budgetFloor, settings.fps, software);
    if (settings.style.id != m_budgetStyle) {
        m_budgetStyle = settings.style.id;
        m_budget.startWarmUp(); // its shaders are compiled now
    }
    if (m_budget.active() != wasActive || percent != wasPercent)
        qCInfo(glimfenBudget, "budget: %s (GL: %s%s%s)", m_budget.describe().c_str(),
               renderer.empty() ? "?" : renderer.c_str(),
               m_platform.budgetAlsoCounts.empty() ? "" : "; counting the CPU time of ",
               m_platform.budgetAlsoCounts.c_str());
}

void DesktopController::applyQuality()
{
    const double scale = m_budget.level().scale;
    const int fps = m_budget.active() ? m_budget.level().fps : 0;
    for (auto& w : m_windows)
        if (Background* b = w->background())
            b->setQuality(scale, fps);
}

void DesktopController::setBudgetTimer(bool on)
{
    if (!on) {
        m_budgetTimer.reset();
        return;
    }
    if (m_budgetTimer)
        return;
    // A new measurement starts with every run: paused time is no reading.
    m_budget.restart();
    sampleBudget();
    m_budgetTimer = std::make_unique<QTimer>();
    m_budgetTimer->setInterval(std::chrono::seconds(1));
    QObject::connect(m_budgetTimer.get(), &QTimer::timeout, [this] { sampleBudget(); });
    m_budgetTimer->start();
}

void DesktopController::sampleBudget()
{
    if (!m_platform.cpu || !m_budget.active())
        return;
    if (m_budget.sample(m_platform.cpu->processSeconds(), m_platform.cpu->wallSeconds())) {
        qCInfo(glimfenBudget, "budget: %s", m_budget.describe().c_str());
        applyQuality();
    }
}

} // namespace glimfen
