// The saver's loop against a renderer on a headless view and a window that can go away:
// frames while the window is there, none after a stop, settings re-read when the stored
// file changes.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/headless_view.h"
#include "render/native_background.h"
#include "saver/saver.h"
#include "settings/defaults_store.h"
#include "support/temp_folder.h"

namespace glimfen::saver {
namespace {

using glimfen::testing::TempFolder;
using glimfen::testing::writeText;

// The test clears `alive` to make the window go away; the saver learns of it through check().
class FakeWindow final : public SaverWindow {
public:
    bool check() override { return alive; }
    bool alive = true;
};

// A saver with its store, renderer and window, on a clock that moves only when a test or steps()
// moves it, so style times can be checked exactly.
struct Loop {
    explicit Loop(SaverOverrides overrides = {})
        : store(dir.file("saver.json").string()),
          renderer(std::make_unique<render::HeadlessView>(64, 40), [this] { return clock; }),
          saver(window, store, std::move(overrides), &renderer)
    {
        saver.onStopped = [this](const std::string& why) { stops.push_back(why); };
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock += 1.0 / 30;
            saver.step();
        }
    }

    // The order of these members matters: the store needs the folder's path, and the saver is
    // handed the window, store and renderer. Destruction runs the other way, so the saver goes
    // before what it was given and the folder goes last.
    TempFolder dir;
    DefaultsStore store;
    double clock = 100;
    FakeWindow window;
    render::NativeBackground renderer;
    Saver saver;
    std::vector<std::string> stops;
};

// Once the window is gone, five more steps must add no frame and no style time, and the reason
// must be reported once, not at every step.
TEST(SaverLoop, DrawsUntilTheWindowGoesAwayThenNothing)
{
    Loop l;
    l.saver.start();
    // The next check dereferences the settings, so the test must end here if there are none.
    ASSERT_TRUE(l.renderer.settings());
    EXPECT_EQ(l.renderer.settings()->style.id, "aurora");
    EXPECT_FALSE(l.renderer.running()); // the saver drives frames itself
    l.steps(3);
    EXPECT_EQ(l.saver.framesDrawn(), 3);
    const double t = l.renderer.styleTime();
    EXPECT_GT(t, 0);

    l.window.alive = false;
    l.steps(5);
    EXPECT_TRUE(l.saver.stopped());
    EXPECT_EQ(l.saver.framesDrawn(), 3);
    EXPECT_EQ(l.renderer.styleTime(), t);
    ASSERT_EQ(l.stops.size(), 1u);
    EXPECT_EQ(l.stops[0], "the window went away");
}

TEST(SaverLoop, AStopSignalEndsTheFramesAtOnce)
{
    Loop l;
    l.saver.start();
    l.steps(2);
    l.saver.stop("SIGTERM");
    l.saver.stop("SIGTERM"); // told twice, reported once
    const double t = l.renderer.styleTime();
    l.steps(4);
    EXPECT_EQ(l.saver.framesDrawn(), 2);
    EXPECT_EQ(l.renderer.styleTime(), t);
    EXPECT_EQ(l.stops, std::vector<std::string>{"SIGTERM"});
}

// The clock jumps 20 s, which uncapped would move the style by 20 x 0.54 = 10.8. With the cap it
// moves by 0.054 and the picture does not leap.
TEST(SaverLoop, AfterBeingSuspendedItGoesOnByOneCappedStep)
{
    Loop l;
    l.saver.start();
    l.steps(2);
    const double before = l.renderer.styleTime();
    l.clock += 20; // SIGSTOP ... SIGCONT
    l.saver.step();
    // speed 0.9 x aurora's 0.6, over at most 0.1 s
    EXPECT_NEAR(l.renderer.styleTime() - before, 0.9 * 0.6 * 0.1, 1e-9);
}

// An override outranks the stored value both at the start, 0.5 over 1.0, and after a change made
// while running, 0.5 over 0.9. The other settings follow the file.
TEST(SaverLoop, StoredChangesAreAppliedOverridesStay)
{
    SaverOverrides o;
    o.brightness = 0.5;
    Loop l(o);
    // The store was built before this file existed, so its contents have to be picked up by the
    // time start() returns.
    writeText(l.dir.file("saver.json"), R"({"style": "mesh", "brightness": 1.0})");
    l.saver.start();
    EXPECT_EQ(l.renderer.settings()->style.id, "mesh");
    EXPECT_DOUBLE_EQ(l.renderer.settings()->brightness, 0.5);

    // Another process (the options window's OK) stores new settings.
    DefaultsStore other(l.dir.file("saver.json").string());
    (SaverSettings{"fireflies", "ember", 0.5, 0.9}).save(other);
    // This many steps must include one look at the stored file.
    l.steps(Saver::kStepsPerSettingsCheck);
    EXPECT_EQ(l.renderer.settings()->style.id, "fireflies");
    EXPECT_EQ(l.renderer.settings()->palette.id, "ember");
    // The renderer gets the stored speed times the style's own factor, 0.5 x 0.7 = 0.35.
    EXPECT_DOUBLE_EQ(l.renderer.settings()->speed, 0.5 * 0.7);
    EXPECT_DOUBLE_EQ(l.renderer.settings()->brightness, 0.5);
    // applied() keeps the speed before that factor, but has the brightness override already in
    // place of the stored 0.9.
    EXPECT_EQ(l.saver.applied(), (SaverSettings{"fireflies", "ember", 0.5, 0.5}));
}

} // namespace
} // namespace glimfen::saver
