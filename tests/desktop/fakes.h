#pragma once
// Fakes of the desktop layer's own interfaces: they record what the controller asks of
// them and let a test change what the "machine" reports.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/desktop_controller.h"

namespace glimfen::testing {

struct FakePrefs : DesktopPrefs {
    bool pausedValue = false;
    bool mouseValue = false;
    bool native = true;
    std::map<QString, EdgeStrips> stored;

    bool paused() override { return pausedValue; }
    bool mouse() override { return mouseValue; }
    std::optional<NativeSettings> nativeSettings() override
    {
        if (!native)
            return std::nullopt;
        const NativeStyle& style = *NativeStyle::find("aurora");
        // Speed is a factor on the style's own speed here, while engineSettings() passes the bare
        // 0.9. Both read mouseValue, so one field switches the pointer for either path.
        return NativeSettings{style, 0.9 * style.speed, 0.8, 0.7, Palette::find("own"), false, mouseValue, 24};
    }
    QVariantMap engineSettings() override
    {
        return {{"style", "aurora"}, {"speed", 0.9}, {"bright", 0.8}, {"dens", 0.7},
                {"mouse", mouseValue}, {"fps", 24.0}, {"dpr", 1.0}};
    }
    EdgeStrips strips(const QString& id) override
    {
        auto it = stored.find(id);
        // A screen with nothing stored gets default strips, not an error.
        return it == stored.end() ? EdgeStrips() : it->second;
    }
    double softwareBudget = 25; // what "auto" gives on a software GL
    double budgetPercent(bool softwareGl) override { return softwareGl ? softwareBudget : 0; }
};

struct FakeRenderer : BackgroundRenderer {
    int applied = 0;
    std::vector<EdgeStrips> strips;
    bool isRunning = false;
    int runningChanges = 0;
    std::vector<std::pair<double, double>> mice;

    void apply(const NativeSettings&) override { ++applied; }
    void setStrips(const EdgeStrips& s) override { strips.push_back(s); }
    bool running() const override { return isRunning; }
    void setRunning(bool r) override
    {
        // Counts transitions, not calls: on, on, off, on gives 3.
        if (r != isRunning)
            ++runningChanges;
        isRunning = r;
    }
    void setMouse(double x, double y) override { mice.emplace_back(x, y); }
    double scale = 1;
    int fpsCap = 0;
    void setQuality(double s, int f) override
    {
        scale = s;
        fpsCap = f;
    }
};

// The process's CPU time and the clock, moved by the test.
struct FakeCpu : CpuSource {
    double cpu = 0, wall = 1000;
    double processSeconds() override { return cpu; }
    double wallSeconds() override { return wall; }
};

struct FakePage : WebPage {
    std::vector<QString> evaluated;
    int reloads = 0;
    bool hidden = false;
    // Nothing runs and no load ever finishes by itself: the test calls onLoadFinished(), also
    // after a reload().
    void evaluate(const QString& script) override { evaluated.push_back(script); }
    void reload() override { ++reloads; }
    void hide() override { hidden = true; }
};

struct FakeHost : WindowHost {
    QRect placed;
    int placements = 0;
    bool visible = false;
    bool exposed = true;
    bool closed = false;
    // Set by the factory and not cleared when the window drops the renderer. Stays null while the
    // window has only had a page.
    FakeRenderer* renderer = nullptr;  // the last one made for this window
    FakePage* page = nullptr;
    int* closes = nullptr;  // counts closed windows beyond the host's life

    void place(const QRect& g) override
    {
        placed = g;
        ++placements;
    }
    QRect geometry() const override { return placed; }
    bool isVisible() const override { return visible; }
    void orderFront() override { visible = true; }
    void withdraw() override { visible = false; }
    void close() override
    {
        visible = false;
        closed = true;
        // Null for a host made outside Rig, which then counts nothing.
        if (closes)
            ++*closes;
    }
    // A hidden window is never exposed, even with exposed left at true. A test that changes either
    // flag fires onExposureChanged() itself.
    bool isExposed() const override { return visible && exposed; }
};

struct FakeScreens : ScreenSource {
    std::vector<ScreenInfo> list;
    std::vector<ScreenInfo> screens() override { return list; }
    void changed() { onChanged(); }
};

struct FakePower : PowerSource {
    bool saver = false;
    bool powerSaver() override { return saver; }
};

struct FakeSleep : SleepSource {
    bool polling = false;
    void setPolling(bool on) override { polling = on; }
};

// Holds no state: tests fire the inherited onResignActive() and onBecomeActive().
struct FakeSession : SessionSource {};

struct FakeCoverage : CoverageSource {
    // The key must equal the geometry's corner exactly: {1920, 0} marks a screen placed there
    // whatever its size, and a moved screen loses its mark.
    std::set<std::pair<int, int>> coveredAt;  // top-left corners of covered screens
    std::map<std::pair<int, int>, IconCover> iconsAt;  // and of screens under icons
    bool covered(const QRect& g) override { return coveredAt.count({g.x(), g.y()}) > 0; }
    std::optional<IconCover> iconsOver(const QRect& g) override
    {
        const auto it = iconsAt.find({g.x(), g.y()});
        return it == iconsAt.end() ? std::nullopt : std::optional<IconCover>(it->second);
    }
};

struct FakePointer : PointerSource {
    // In the y-up space, so the default lies on the primary screen's bottom-left corner, not its
    // top-left.
    GlobalPoint at{0, 0};
    GlobalPoint position() override { return at; }
};

// A screen at a Qt geometry, with frame converted against the primary screen's geometry.
inline ScreenInfo screen(std::uint32_t id, const QString& stable, const QRect& geometry, const QRect& primary)
{
    ScreenInfo s;
    s.displayID = id;
    s.stableID = stable;
    s.geometry = geometry;
    // Flips y: under a primary 1080 high, a screen at Qt y 0 and 1024 high gets bottom edge 1080 -
    // 1024 = 56.
    s.frame = GlobalSpace(primary).frame(geometry);
    return s;
}

// A controller on fakes; the fixture keeps pointers to every fake.
struct Rig {
    FakePrefs prefs;
    FakeScreens* screens = nullptr;
    FakePower* power = nullptr;
    FakeSleep* sleep = nullptr;
    FakeSession* session = nullptr;
    FakeCoverage* coverage = nullptr;
    FakePointer* pointer = nullptr;
    // Indexes drift from windows() after an unplug and replug: two windows, three hosts. Use
    // hostOf() for the current ones.
    std::vector<FakeHost*> hosts;  // every host ever made, in order (closed ones dangle)
    int closedWindows = 0;
    bool nativeAvailable = true;
    bool withPages = false;
    FakeCpu* cpu = nullptr;
    std::string glRenderer = "Qt OpenGL: llvmpipe (LLVM 15.0.6, 256 bits)";
    // Declared last so that it is destroyed first, while the prefs, counters and lists its
    // callbacks use still exist.
    std::unique_ptr<DesktopController> controller;

    explicit Rig(std::vector<ScreenInfo> initial)
    {
        DesktopPlatform p;
        auto s = std::make_unique<FakeScreens>();
        s->list = std::move(initial);
        // The raw pointer is taken before the move, which leaves s null. The same order holds for
        // each source below.
        screens = s.get();
        p.screens = std::move(s);
        auto pw = std::make_unique<FakePower>();
        power = pw.get();
        p.power = std::move(pw);
        auto sl = std::make_unique<FakeSleep>();
        sleep = sl.get();
        p.sleep = std::move(sl);
        auto se = std::make_unique<FakeSession>();
        session = se.get();
        p.session = std::move(se);
        auto c = std::make_unique<FakeCoverage>();
        coverage = c.get();
        p.coverage = std::move(c);
        auto pt = std::make_unique<FakePointer>();
        pointer = pt.get();
        p.pointer = std::move(pt);
        // The lambdas capture this, so a Rig must stay at its address while the controller lives.
        p.makeHost = [this](const ScreenInfo&) {
            auto h = std::make_unique<FakeHost>();
            h->closes = &closedWindows;
            hosts.push_back(h.get());
            return h;
        };
        p.nativeAvailable = [this] { return nativeAvailable; };
        auto cp = std::make_unique<FakeCpu>();
        cpu = cp.get();
        p.cpu = std::move(cp);
        p.glRenderer = [this] { return glRenderer; };
        p.makeRenderer = [](WindowHost& host) {
            auto r = std::make_unique<FakeRenderer>();
            // The downcast holds because makeHost creates nothing but FakeHost.
            static_cast<FakeHost&>(host).renderer = r.get();
            return r;
        };
        p.makePage = [this](WindowHost& host) -> std::unique_ptr<WebPage> {
            if (!withPages)
                return nullptr;
            auto page = std::make_unique<FakePage>();
            static_cast<FakeHost&>(host).page = page.get();
            return page;
        };
        controller = std::make_unique<DesktopController>(prefs, std::move(p));
    }

    FakeHost& hostOf(std::size_t window) { return static_cast<FakeHost&>(controller->windows().at(window)->host()); }
    // Valid only once a native renderer was made for that window.
    FakeRenderer& rendererOf(std::size_t window) { return *hostOf(window).renderer; }
    std::vector<bool> running()
    {
        std::vector<bool> r;
        // A window showing a page reports false even when the page is resumed, so this tells only
        // about native renderers.
        for (auto& w : controller->windows())
            r.push_back(w->renderer() && w->renderer()->running());
        return r;
    }
};

} // namespace glimfen::testing
