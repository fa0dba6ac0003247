// The CPU budget's logic against a simulated process: what a frame costs at each level
// is a model (a fixed part plus a part in proportion to the pixels drawn, times the frame
// rate), the clock and the CPU time are the test's.

#include <cmath>
#include <csignal>
#include <optional>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "desktop/cpu_budget.h"
#include "fakes.h"

namespace glimfen::testing {
namespace {

// A style whose frame costs fixedMs plus pixelMs at the full render scale.
struct SimulatedStyle {
    double fixedMs, pixelMs, renderScale;
    double usage(const CpuBudget::Level& l) const
    {
        const double k = l.scale * l.scale;
        return l.fps * (fixedMs + pixelMs * k) / 10.0; // percent of one core
    }
};

struct Trace {
    std::vector<double> usage;   // true use each second
    std::vector<std::size_t> level;
    int changesAfter(std::size_t second) const
    {
        int n = 0;
        for (std::size_t i = std::max<std::size_t>(second, 1); i < level.size(); ++i)
            n += level[i] != level[i - 1];
        return n;
    }
    double meanUsageAfter(std::size_t second) const
    {
        double sum = 0;
        for (std::size_t i = second; i < usage.size(); ++i)
            sum += usage[i];
        return sum / double(usage.size() - second);
    }
};

// Drives the budget once a second for `seconds`; noise is the spread of each reading
// (a fixed seed: the same run every time). costAt(second, level) scales the style's cost.
Trace simulate(CpuBudget& b, const SimulatedStyle& s, int seconds, double noise = 0,
             std::function<double(int, std::size_t)> costAt = {})
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> spread(1 - noise, 1 + noise);
    Trace r;
    double cpu = 0, wall = 50;
    b.sample(cpu, wall);
    for (int i = 0; i < seconds; ++i) {
        const double use = s.usage(b.level()) * (costAt ? costAt(i, b.levelIndex()) : 1.0) * spread(rng);
        cpu += use / 100;
        wall += 1;
        b.sample(cpu, wall);
        r.usage.push_back(use);
        r.level.push_back(b.levelIndex());
    }
    return r;
}

TEST(CpuBudget, LadderLowersTheScaleToTheStylesFloorThenTheFrameRateToTen)
{
    const struct {
        const char* style;
        double floor;
    } cases[] = {{"aurora", 0.25}, {"mesh", 0.25}, {"rain", 0.5}, {"coalesce", 0.42}, {"flow", 0.42}, {"hex", 0.5}, {"ink", 0.25}};
    for (const auto& c : cases) {
        const NativeStyle& style = *NativeStyle::find(c.style);
        EXPECT_EQ(style.budgetFloor, c.floor) << c.style;
        CpuBudget b;
        b.configure(25, style.renderScale, style.budgetFloor, 24);
        // Always far over: it walks the whole ladder and ends at the floor and 10 fps.
        const SimulatedStyle heavy{200, 200, style.renderScale};
        simulate(b, heavy, 60);
        EXPECT_EQ(b.levelIndex(), b.levelCount() - 1) << c.style;
        // The last scale step lands on the floor, or within 0.02 above it.
        const double floorScale = std::min(c.floor, style.renderScale);
        EXPECT_GE(b.level().scale * style.renderScale, floorScale - 1e-9) << c.style;
        EXPECT_LE(b.level().scale * style.renderScale, floorScale + 0.02) << c.style;
        EXPECT_EQ(b.level().fps, 10) << c.style;
    }
}

TEST(CpuBudget, WhereTheCompositorIsCountedTheRateGoesLowerAndAnOverrunAtTheBottomIsTold)
{
    CpuBudget b;
    b.setLowestFps(4);
    b.configure(25, 1.0, 0.5, 24);
    // Always far over: the whole ladder, ending at 4 fps, every rate step lower than the last.
    const SimulatedStyle heavy{400, 400, 1.0};
    const Trace r = simulate(b, heavy, 120);
    EXPECT_EQ(b.levelIndex(), b.levelCount() - 1);
    EXPECT_EQ(b.level().fps, 4);
    EXPECT_TRUE(b.overAtLowest());
    for (std::size_t i = 1; i < r.level.size(); ++i)
        EXPECT_GE(r.level[i], r.level[i - 1]);
    // One that fits at the bottom is not over there.
    CpuBudget fits;
    fits.setLowestFps(4);
    fits.configure(25, 1.0, 0.5, 24);
    simulate(fits, SimulatedStyle{20, 20, 1.0}, 300);
    EXPECT_FALSE(fits.overAtLowest());
    EXPECT_LE(fits.usage(), 25 * 1.1);
}

TEST(CpuBudget, ProcStatTimesAreReadAfterTheNamesLastParenthesis)
{
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"1234 (gnome-shell) S 1 1234 1234 0 -1 4194560 60 0 0 0 250 50 0 0 20 0 30 0 1000", 3.0},
        {"77 (a) b) (c) R 1 2 3 4 5 6 7 8 9 10 100 1 0 0", 1.01},
        {"77 (x) R 1 2 3", std::nullopt},
        {"77 (x) R 1 2 3 4 5 6 7 8 9 10 -5 1 0", std::nullopt},
        {"no parenthesis", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = statCpuSeconds(c.text, 100);
        ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.text;
        if (got)
            EXPECT_NEAR(*got, *c.seconds, 1e-9) << c.text;
    }
    // A real peer: a busy child's time shows in the sum; once it has gone, what it used stays.
    const pid_t child = ::fork();
    if (child == 0) {
        for (volatile unsigned long i = 0;; ++i) {
        }
    }
    ProcessAndPeerCpuSource source(child);
    const double start = source.processSeconds();
    double now = start;
    for (int i = 0; i < 200 && now - start < 0.2; ++i) {
        ::usleep(10000);
        now = source.processSeconds();
    }
    EXPECT_GE(now - start, 0.2) << "the child's CPU time is counted";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const double after = source.processSeconds();
    EXPECT_GE(after, now);
    EXPECT_LT(after - now, 0.05) << "a peer gone adds nothing more";
}

TEST(CpuBudget, SettlesUnderTheBudgetAndStaysThere)
{
    // From cheap to very dear, with and without noise in the readings.
    const struct {
        SimulatedStyle style;
        double noise;
    } cases[] = {
        {{8, 10, 0.25}, 0.0},  {{10, 40, 1.0}, 0.0},  {{10, 40, 1.0}, 0.2},
        {{15, 110, 1.0}, 0.2}, {{6, 20, 0.5}, 0.15},  {{4, 4, 0.5}, 0.2},
    };
    for (const auto& c : cases) {
        CpuBudget b;
        b.configure(25, c.style.renderScale, 0.5, 24);
        const Trace r = simulate(b, c.style, 600, c.noise);
        const std::string what = std::to_string(c.style.fixedMs) + "+" + std::to_string(c.style.pixelMs);
        // Within the settling time it is under the budget, with the hysteresis margin; a
        // style too dear even at its floor and 10 fps ends there.
        const CpuBudget::Level floorLevel{std::min(1.0, 0.5 / c.style.renderScale), 10};
        if (c.style.usage(floorLevel) <= 25)
            EXPECT_LE(r.meanUsageAfter(20), 25 * 1.1) << what;
        else
            EXPECT_EQ(b.levelIndex(), b.levelCount() - 1) << what;
        // No pumping: after settling, at most a few changes in ten minutes.
        EXPECT_LE(r.changesAfter(20), 3) << what;
        // Not lowered further than needed: a lowered run still uses a fair share.
        if (b.lowered()) {
            EXPECT_GE(r.meanUsageAfter(20), 25 * 0.4) << what;
        }
    }
}

TEST(CpuBudget, GoesBackUpSlowlyWhenThereIsRoom)
{
    const SimulatedStyle s{10, 40, 1.0};
    CpuBudget b;
    b.configure(25, 1.0, 0.5, 24);
    // Dear for 60 s (a busy moment), then a quarter of that for ten minutes.
    const Trace r = simulate(b, s, 660, 0.1, [](int second, std::size_t) { return second < 60 ? 1.0 : 0.1; });
    EXPECT_GT(r.level[59], 0u);
    EXPECT_EQ(r.level.back(), 0u);
    // Every step up came at least the first hold after the change before it.
    int lastChange = -1000;
    for (std::size_t i = 1; i < r.level.size(); ++i) {
        if (r.level[i] < r.level[i - 1]) {
            EXPECT_GE(int(i) - lastChange, int(CpuBudget::holdUp)) << "second " << i;
            EXPECT_EQ(r.level[i - 1] - r.level[i], 1u) << "one step at a time";
        }
        if (r.level[i] != r.level[i - 1])
            lastChange = int(i);
    }
}

// The level a style settles at when the prediction is right costs two to three times
// what the prediction says: every step up to it is undone within seconds. Going up
// again after every hold pumps the picture for good (forty-odd changes in half an hour);
// the budget tries it a few times at most and then keeps the level below.
TEST(CpuBudget, ALevelDearerThanPredictedIsNotRetriedForever)
{
    const struct {
        SimulatedStyle style;
        double factor, noise;
    } cases[] = {
        {{3, 14, 0.5}, 2.5, 0.15}, {{5, 30, 1.0}, 2.5, 0.0}, {{8, 10, 0.25}, 2.0, 0.1},
        {{4, 8, 0.5}, 2.5, 0.1},   {{2, 3, 1.0}, 3.0, 0.1},  {{6, 12, 1.0}, 2.0, 0.1},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.style.fixedMs) + "+" + std::to_string(c.style.pixelMs) + " x" +
                                 std::to_string(c.factor);
        // Where it settles when the prediction is right: that level is the dear one.
        CpuBudget honest;
        honest.configure(25, c.style.renderScale, 0.5, 24);
        simulate(honest, c.style, 120, c.noise);
        const std::size_t dear = honest.levelIndex();
        ASSERT_LT(dear + 1, honest.levelCount()) << what;

        CpuBudget b;
        b.configure(25, c.style.renderScale, 0.5, 24);
        const Trace r = simulate(b, c.style, 1800, c.noise,
                                 [&](int, std::size_t level) { return level == dear ? c.factor : 1.0; });
        // After the first five minutes (a step up at most once a minute: settling takes a
        // few), no more than a few tries in the next twenty-five.
        EXPECT_LE(r.changesAfter(300), 4) << what;
        EXPECT_LE(r.meanUsageAfter(60), 25 * 1.1) << what;
    }
}

// On a software rasterizer a scale-1 style starts at its floor's scale: drawn at full
// scale it would cost several times the budget until the first readings brought it down.
// A cheap one climbs back, one step at a time, and not before the long first hold.
TEST(CpuBudget, ScaleOneStylesStartAtTheirFloorOnSoftwareGl)
{
    const struct {
        double renderScale;
        bool startAtFloor;
        double startScale; // the factor on the render scale it starts at
    } cases[] = {{1.0, true, 0.5}, {1.0, false, 1.0}, {0.5, true, 1.0}, {0.25, true, 1.0}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.renderScale) + (c.startAtFloor ? " at floor" : " at top");
        CpuBudget b;
        b.configure(25, c.renderScale, 0.5, 24, c.startAtFloor);
        EXPECT_NEAR(b.level().scale, c.startScale, 1e-9) << what;
        EXPECT_EQ(b.level().fps, 24) << what;
        // Cheap even at the top: it ends there, its first step not before the long hold.
        const Trace r = simulate(b, SimulatedStyle{2, 4, c.renderScale}, 300);
        EXPECT_EQ(b.levelIndex(), 0u) << what;
        if (c.startScale < 1) {
            std::size_t firstStep = 0;
            while (firstStep < r.level.size() && r.level[firstStep] == r.level.front())
                ++firstStep;
            EXPECT_GE(firstStep + 1, std::size_t(CpuBudget::firstHoldAtFloor)) << what;
        }
    }
    // Another style (a new ladder) starts at its floor again; the same settings keep the level.
    CpuBudget b;
    b.configure(25, 1.0, 0.5, 24, true);
    simulate(b, SimulatedStyle{2, 4, 1.0}, 300);
    ASSERT_EQ(b.levelIndex(), 0u);
    b.configure(25, 1.0, 0.5, 24, true);
    EXPECT_EQ(b.levelIndex(), 0u);
    b.configure(25, 1.0, 0.5, 30, true);
    EXPECT_NEAR(b.level().scale, 0.5, 1e-9);
}

// A style's first seconds (its shaders compiled, the driver's code generated) cost several
// times what it then costs: that is no reading. Going down on it meant climbing back for a
// minute, two or three level changes after settling.
TEST(CpuBudget, AStylesFirstSecondsAreNoReading)
{
    const SimulatedStyle cheap{2, 4, 0.5}, cheapToo{2, 4, 1.0}; // 14 % at the top: they fit there
    const auto burst = [](int second, std::size_t) { return second < 3 ? 5.0 : 1.0; };
    CpuBudget b;
    b.configure(25, cheap.renderScale, 0.25, 24);
    EXPECT_EQ(simulate(b, cheap, 120, 0, burst).changesAfter(0), 0);
    // Another style with the same ladder warms up again when told; a pause does not
    // (nothing is compiled again), and there the burst counts.
    b.configure(25, cheapToo.renderScale, 0.5, 24);
    b.startWarmUp();
    EXPECT_EQ(simulate(b, cheapToo, 60, 0, burst).changesAfter(0), 0);
    b.restart();
    EXPECT_GT(simulate(b, cheapToo, 60, 0, burst).changesAfter(0), 0);
}

TEST(CpuBudget, OffOrAPauseIsNoReading)
{
    const SimulatedStyle dear{20, 100, 1.0};
    CpuBudget off;
    off.configure(0, 1.0, 0.5, 24);
    EXPECT_EQ(simulate(off, dear, 60).changesAfter(0), 0);
    EXPECT_FALSE(off.lowered());

    // A long gap between two readings (the windows were paused) measures nothing, even
    // when the CPU time moved a lot meanwhile.
    CpuBudget b;
    b.configure(25, 1.0, 0.5, 24);
    EXPECT_FALSE(b.sample(0, 100));
    EXPECT_FALSE(b.sample(50, 200));
    EXPECT_FALSE(b.sample(50.1, 201));
    EXPECT_FALSE(b.sample(50.2, 202));
    EXPECT_FALSE(b.lowered());
}

TEST(CpuBudget, SoftwareRenderersAreKnownByName)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"Qt OpenGL: llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Qt OpenGL: Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(softwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(DesktopController, BudgetLowersEveryWindowTogetherOnSoftwareGlOnly)
{
    for (const bool software : {true, false}) {
        Rig rig({screen(1, "A", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)),
                 screen(2, "B", QRect(1920, 0, 1280, 1024), QRect(0, 0, 1920, 1080))});
        if (!software)
            rig.glRenderer = "Qt OpenGL: AMD Radeon RX 6600";
        rig.controller->start();
        EXPECT_EQ(rig.controller->budget().active(), software);
        EXPECT_EQ(rig.controller->budgetTimerOn(), software);
        // The process uses a whole core, second after second.
        for (int i = 0; i < 8; ++i) {
            rig.cpu->cpu += 1.0;
            rig.cpu->wall += 1.0;
            rig.controller->sampleBudget();
        }
        EXPECT_EQ(rig.controller->qualityLowered(), software);
        for (std::size_t w = 0; w < 2; ++w) {
            const FakeRenderer& r = rig.rendererOf(w);
            EXPECT_EQ(r.scale < 1 || (r.fpsCap > 0 && r.fpsCap < 24), software);
            EXPECT_EQ(rig.rendererOf(w).scale, rig.rendererOf(0).scale);
            EXPECT_EQ(rig.rendererOf(w).fpsCap, rig.rendererOf(0).fpsCap);
        }
        // Paused: no timer, nothing measured.
        rig.prefs.pausedValue = true;
        rig.controller->updateRunning();
        EXPECT_FALSE(rig.controller->budgetTimerOn());
    }
}

TEST(DesktopController, BudgetFollowsTheStoredSetting)
{
    Rig rig({screen(1, "A", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080))});
    rig.prefs.softwareBudget = 0; // "off"
    rig.controller->start();
    EXPECT_FALSE(rig.controller->budget().active());
    EXPECT_FALSE(rig.controller->budgetTimerOn());
    EXPECT_EQ(rig.rendererOf(0).fpsCap, 0);
    rig.prefs.softwareBudget = 40;
    rig.controller->applyPrefs();
    EXPECT_EQ(rig.controller->budget().percent(), 40);
    EXPECT_TRUE(rig.controller->budgetTimerOn());
}

} // namespace
} // namespace glimfen::testing
