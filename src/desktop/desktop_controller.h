#pragma once
// Owns one desktop window per screen, keeps that set in step with the screens, pushes
// the settings into every window, decides for each window whether it runs (user pause,
// displays asleep, session switched away, power saver, window covered), and, while the
// pointer reaction is on and something runs, feeds the pointer to the windows 30 times a
// second. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/cpu_budget.h"
#include "desktop/desktop_prefs.h"
#include "desktop/desktop_window.h"
#include "desktop/platform_sources.h"

class QTimer;

namespace glimfen {

// Everything the controller needs from the machine. Missing sources mean "no
// restriction" (and no events); the screen source and the window factory are required.
struct DesktopPlatform {
    // Held while the platform lives, and given up last: this process draws this display
    // (X11: the selection of display_claim.h).
    std::shared_ptr<void> displayClaim;
    std::unique_ptr<ScreenSource> screens;
    std::unique_ptr<PowerSource> power;
    std::unique_ptr<SleepSource> sleep;
    std::unique_ptr<SessionSource> session;
    std::unique_ptr<CoverageSource> coverage;
    std::unique_ptr<PointerSource> pointer;
    std::function<std::unique_ptr<WindowHost>(const ScreenInfo&)> makeHost;
    // The native renderer can run here (a device and a compiled shader library exist).
    std::function<bool()> nativeAvailable;
    DesktopWindow::RendererFactory makeRenderer;
    // Absent until the web engine page exists: windows on the web path then stay black.
    DesktopWindow::PageFactory makePage;
    // The process's CPU time, for the CPU budget (absent: no budget), and the native
    // renderer's GL_RENDERER text (a software rasterizer gets a budget by default).
    std::unique_ptr<CpuSource> cpu;
    std::function<std::string()> glRenderer;
    // The lowest frame rate the budget goes down to: lower where `cpu` counts the
    // compositor's time too (GNOME Shell's, which grows with our frame rate).
    int budgetLowestFps = CpuBudget::minFps;
    // Whose time besides ours `cpu` counts, for the log ("GNOME Shell"; empty: none).
    std::string budgetAlsoCounts;
    // What this host cannot do in this session, for the panel's status (empty: nothing).
    QString note;
    // Set where another program draws the desktop with our styles (Plasma's wallpaper
    // plugin): the platform has screens (for the strips editor) but shows nothing, and
    // the panel says who draws.
    QString drawnBy;
    // Freed heap pages are handed back to the system after windows close or the style
    // changes (malloc_trim). Off inside another program: its heap is not ours, and
    // trimming a large one holds its GUI thread.
    bool trimHeap = true;

    // A host whose renderers draw with the render device: the native path is taken when
    // the host has a context (given to the device) and the device can run, and the budget
    // reads this process's CPU time and the device's GL_RENDERER.
    void useRenderDevice(bool haveContext);
};

class DesktopController {
public:
    DesktopController(DesktopPrefs& prefs, DesktopPlatform platform);
    ~DesktopController();
    DesktopController(const DesktopController&) = delete;
    DesktopController& operator=(const DesktopController&) = delete;

    // Builds the windows and listens to the sources. Called once.
    void start();
    // Pushes the current settings into every window, then updateRunning().
    void applyPrefs();
    // Runs every window that may run (stillness(window) == running), pauses the others,
    // and switches the mouse feed, the budget's readings and the sleep source's polling.
    void updateRunning();

    const std::vector<std::unique_ptr<DesktopWindow>>& windows() const { return m_windows; }
    // Who draws the desktop instead of our windows (DesktopPlatform::drawnBy); empty: we do.
    const QString& drawnBy() const { return m_platform.drawnBy; }

    // The connected screens as the controller sees them (primary first), and the pointer
    // (absent without a pointer source).
    std::vector<ScreenInfo> screens() { return m_platform.screens->screens(); }
    const QString& hostNote() const { return m_platform.note; }
    std::optional<GlobalPoint> pointer();

    // Why a window stands still, or running when nothing holds it: the one answer to
    // "may this window run?".
    // underIcons: a file manager's opaque desktop window (its icons) hides the screen.
    enum class Stillness { running, paused, asleep, sessionInactive, powerSaver, covered, hidden, underIcons };
    Stillness stillness(DesktopWindow& window);
    static const char* name(Stillness s);
    // The icons that hide the window's screen (why it is underIcons), if any.
    std::optional<IconCover> iconsOver(DesktopWindow& window);
    // The part of it that holds every window alike (the user's pause, sleep, another
    // session, power saver), or running.
    Stillness stillness();
    // Run at the end of every rebuild.
    std::function<void()> onScreensChanged;

    bool screensAsleep() const { return m_screensAsleep; }
    bool sessionInactive() const { return m_sessionInactive; }
    bool mouseFeedOn() const { return m_mouseTimer != nullptr; }
    // One tick of the mouse feed (the timer calls it; tests may too).
    void sendMouse();

    // The CPU budget over all windows of the native path (inactive when there is none).
    const CpuBudget& budget() const { return m_budget; }
    // The budget has lowered the drawable scale or the frame rate.
    bool qualityLowered() const { return m_budget.active() && m_budget.lowered(); }
    // Even the budget's lowest level costs more than the budget.
    bool budgetOverAtLowest() const { return m_budget.overAtLowest(); }
    bool budgetTimerOn() const { return m_budgetTimer != nullptr; }
    // One reading of the process's CPU time (the timer calls it once a second; tests may).
    void sampleBudget();

private:
    void rebuildWindows();
    void setMouseFeed(bool on);
    void setBudgetTimer(bool on);
    void configureBudget(const NativeSettings& settings);
    void applyQuality();

    DesktopPrefs& m_prefs;
    DesktopPlatform m_platform;
    std::vector<std::unique_ptr<DesktopWindow>> m_windows;
    std::string m_loggedStates; // what the state log said last
    std::string m_budgetStyle;  // the style the budget measures
    bool m_screensAsleep = false;
    bool m_sessionInactive = false;
    std::unique_ptr<QTimer> m_mouseTimer;
    CpuBudget m_budget;
    std::unique_ptr<QTimer> m_budgetTimer;
    GlobalPoint m_lastMouse{-1, -1};
};

} // namespace glimfen
