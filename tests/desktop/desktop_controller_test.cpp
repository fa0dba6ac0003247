// The controller's decisions against fake screens, power, sleep, session, coverage and
// pointer sources, with fake renderers that record what they were told.
#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "fakes.h"

namespace glimfen::testing {
namespace {

const QRect primaryGeometry(0, 0, 1920, 1080);
const QRect secondGeometry(1920, 0, 1280, 1024);

std::vector<ScreenInfo> twoScreens()
{
    return {screen(11, "A", primaryGeometry, primaryGeometry), screen(22, "B", secondGeometry, primaryGeometry)};
}

EdgeStrips leftStrip(double darkness)
{
    EdgeStrips s;
    s.left.on = true;
    s.left.darkness = darkness;
    return s;
}

TEST(DesktopController, StartMakesOneRunningNativeWindowPerScreen)
{
    Rig rig(twoScreens());
    int changed = 0;
    rig.controller->onScreensChanged = [&] { ++changed; };
    rig.controller->start();

    ASSERT_EQ(rig.controller->windows().size(), 2u);
    EXPECT_EQ(changed, 1);
    for (std::size_t i = 0; i < 2; ++i) {
        const ScreenInfo s = twoScreens()[i];
        EXPECT_EQ(rig.controller->windows()[i]->screenID(), s.displayID);
        EXPECT_EQ(rig.hostOf(i).placed, s.geometry);
        EXPECT_TRUE(rig.hostOf(i).visible);
        EXPECT_EQ(rig.rendererOf(i).applied, 1);
        EXPECT_TRUE(rig.rendererOf(i).isRunning);
    }
    EXPECT_FALSE(rig.controller->mouseFeedOn());  // "mouse" is off
    EXPECT_TRUE(rig.sleep->polling);
}

TEST(DesktopController, UnplugKeepsTheOthersAndReplugRestoresStoredStrips)
{
    Rig rig(twoScreens());
    rig.prefs.stored["A"] = leftStrip(0.5);
    rig.prefs.stored["B"] = leftStrip(0.25);
    rig.controller->start();
    DesktopWindow* first = rig.controller->windows()[0].get();
    FakeRenderer* firstRenderer = &rig.rendererOf(0);
    // A new renderer gets the default strips first, then the screen's stored ones.
    ASSERT_EQ(rig.rendererOf(1).strips.size(), 2u);
    EXPECT_EQ(rig.rendererOf(1).strips[0], EdgeStrips());
    EXPECT_EQ(rig.rendererOf(1).strips[1], leftStrip(0.25));

    rig.screens->list.pop_back();
    rig.screens->changed();
    ASSERT_EQ(rig.controller->windows().size(), 1u);
    EXPECT_EQ(rig.closedWindows, 1);
    EXPECT_EQ(rig.controller->windows()[0].get(), first);
    EXPECT_EQ(&rig.rendererOf(0), firstRenderer);
    EXPECT_EQ(first->strips(), leftStrip(0.5));
    EXPECT_TRUE(firstRenderer->isRunning);

    rig.screens->list = twoScreens();
    rig.screens->changed();
    ASSERT_EQ(rig.controller->windows().size(), 2u);
    EXPECT_EQ(rig.controller->windows()[0].get(), first);
    ASSERT_EQ(rig.hosts.size(), 3u);  // a new window for the returning screen
    EXPECT_EQ(&rig.hostOf(1), rig.hosts[2]);
    EXPECT_EQ(rig.controller->windows()[1]->strips(), leftStrip(0.25));
    EXPECT_EQ(rig.rendererOf(1).strips.back(), leftStrip(0.25));
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
}

TEST(DesktopController, ResolutionChangeMovesTheSameWindow)
{
    Rig rig(twoScreens());
    rig.controller->start();
    FakeHost* host = &rig.hostOf(1);
    const QRect bigger(1920, 0, 2560, 1440);
    rig.screens->list[1] = screen(22, "B", bigger, primaryGeometry);
    rig.screens->changed();
    ASSERT_EQ(rig.controller->windows().size(), 2u);
    EXPECT_EQ(&rig.hostOf(1), host);
    EXPECT_EQ(host->placed, bigger);
    EXPECT_EQ(rig.controller->windows()[1]->frame(), GlobalSpace(primaryGeometry).frame(bigger));
}

TEST(DesktopController, PausedStopsEveryWindowAndTheMouseFeed)
{
    Rig rig(twoScreens());
    rig.prefs.mouseValue = true;
    rig.prefs.pausedValue = true;
    rig.controller->start();
    EXPECT_EQ(rig.running(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(rig.controller->mouseFeedOn());
    EXPECT_FALSE(rig.sleep->polling);

    rig.prefs.pausedValue = false;
    rig.controller->updateRunning();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(rig.controller->mouseFeedOn());

    rig.prefs.mouseValue = false;
    rig.controller->applyPrefs();
    EXPECT_FALSE(rig.controller->mouseFeedOn());
}

TEST(DesktopController, OneCoveredWindowPausesAlone)
{
    Rig rig(twoScreens());
    rig.prefs.mouseValue = true;
    rig.controller->start();
    rig.coverage->coveredAt.insert({1920, 0});
    rig.coverage->onChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.controller->mouseFeedOn());

    // The window system reports the other one unexposed: nothing runs, no feed.
    rig.hostOf(0).exposed = false;
    rig.hostOf(0).onExposureChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(rig.controller->mouseFeedOn());

    rig.hostOf(0).exposed = true;
    rig.coverage->coveredAt.clear();
    rig.coverage->onChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(rig.controller->mouseFeedOn());
}

TEST(DesktopController, AScreenUnderOpaqueIconsPausesAloneAndSaysWhose)
{
    Rig rig(twoScreens());
    rig.controller->start();
    rig.coverage->iconsAt[{1920, 0}] = IconCover{"caja", false};
    rig.coverage->onChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, false}));
    using S = DesktopController::Stillness;
    DesktopWindow& under = *rig.controller->windows()[1];
    EXPECT_EQ(rig.controller->stillness(under), S::underIcons);
    EXPECT_EQ(rig.controller->iconsOver(under), (IconCover{"caja", false}));
    // Unseen either way: the icons are the reason the user can act on.
    rig.hostOf(1).exposed = false;
    EXPECT_EQ(rig.controller->stillness(under), S::underIcons);
    // The icon host goes: the screen runs again.
    rig.hostOf(1).exposed = true;
    rig.coverage->iconsAt.clear();
    rig.coverage->onChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
    EXPECT_EQ(rig.controller->iconsOver(under), std::nullopt);
}

TEST(DesktopController, AWindowGivingWayToIconsIsWithdrawnUntilTheyGo)
{
    Rig rig(twoScreens());
    rig.controller->start();
    rig.coverage->iconsAt[{1920, 0}] = IconCover{"gjs", false, true};
    rig.coverage->onChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.hostOf(0).visible);
    EXPECT_FALSE(rig.hostOf(1).visible);
    EXPECT_FALSE(rig.hostOf(1).closed);  // kept for when the icons go
    rig.coverage->iconsAt.clear();
    rig.coverage->onChanged();
    EXPECT_TRUE(rig.hostOf(1).visible);
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
}

TEST(DesktopController, PowerSaverPausesEverythingUntilItEnds)
{
    Rig rig(twoScreens());
    rig.controller->start();
    rig.coverage->coveredAt.insert({1920, 0});
    rig.power->saver = true;
    rig.power->onChanged();
    EXPECT_EQ(rig.running(), (std::vector<bool>{false, false}));
    rig.power->saver = false;
    rig.power->onChanged();
    // Only the visible window resumes, with a fresh frame clock.
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.rendererOf(0).runningChanges, 3);  // on at start, off, on
}

TEST(DesktopController, SleepThenSessionSwitchThenWakeWaitsForTheSession)
{
    Rig rig(twoScreens());
    rig.controller->start();
    rig.sleep->onSleep();
    EXPECT_EQ(rig.running(), (std::vector<bool>{false, false}));
    rig.session->onResignActive();
    rig.sleep->onWake();
    EXPECT_FALSE(rig.controller->screensAsleep());
    EXPECT_EQ(rig.running(), (std::vector<bool>{false, false}));
    rig.session->onBecomeActive();
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
}

TEST(DesktopController, HiddenWindowsAreOrderedFrontAgain)
{
    Rig rig(twoScreens());
    rig.controller->start();
    rig.hostOf(1).visible = false;
    rig.controller->updateRunning();
    EXPECT_TRUE(rig.hostOf(1).visible);
    EXPECT_EQ(rig.running(), (std::vector<bool>{true, true}));
}

TEST(DesktopController, RestingPointerSendsNothingEvenAfterTheFeedRestarts)
{
    Rig rig(twoScreens());
    rig.prefs.mouseValue = true;
    rig.controller->start();
    ASSERT_TRUE(rig.controller->mouseFeedOn());
    rig.pointer->at = {100.5, 200.5};
    rig.controller->sendMouse();
    rig.controller->sendMouse();
    EXPECT_EQ(rig.rendererOf(0).mice.size(), 1u);
    EXPECT_EQ(rig.rendererOf(1).mice.size(), 1u);

    rig.prefs.pausedValue = true;
    rig.controller->updateRunning();
    EXPECT_FALSE(rig.controller->mouseFeedOn());
    rig.prefs.pausedValue = false;
    rig.controller->updateRunning();
    ASSERT_TRUE(rig.controller->mouseFeedOn());
    rig.controller->sendMouse();
    EXPECT_EQ(rig.rendererOf(0).mice.size(), 1u);

    rig.pointer->at = {100.5, 201.5};
    rig.controller->sendMouse();
    EXPECT_EQ(rig.rendererOf(0).mice.size(), 2u);
}

TEST(DesktopController, MouseFeedTimerTicksAtThirtyHertz)
{
    Rig rig({screen(11, "A", primaryGeometry, primaryGeometry)});
    rig.prefs.mouseValue = true;
    rig.controller->start();
    rig.pointer->at = {10.5, 10.5};
    QElapsedTimer elapsed;
    elapsed.start();
    int x = 10;
    while (elapsed.elapsed() < 200) {
        rig.pointer->at = {x++ + 0.5, 10.5};
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // About 6 ticks in 0.2 s (a loaded machine may miss some, never add any).
    const std::size_t sent = rig.rendererOf(0).mice.size();
    EXPECT_GE(sent, 2u);
    EXPECT_LE(sent, 7u);
}

// Frames of the two screens in the y-up space: A (0, 0, 1920, 1080); B below-right of
// it, at Qt y 0..1024, so its frame is (1920, 56, 1280, 1024).
TEST(DesktopController, PointerEdgesFollowTheHalfOpenFrameTest)
{
    struct Case {
        GlobalPoint p;
        std::pair<double, double> onA, onB;
    };
    const double off = -9999;
    const Case cases[] = {
        {{0, 0}, {0, 1080}, {off, off}},               // A's bottom-left corner: inside
        {{0, 1080}, {off, off}, {off, off}},           // A's top edge: outside
        {{0, 1079.75}, {0, 0}, {off, off}},            // just under A's top edge: row 0
        {{1920, 500}, {off, off}, {0, 580}},           // A's right edge = B's left edge
        {{1919.9, 500}, {1919, 580}, {off, off}},
        {{1920, 56}, {off, off}, {0, 1024}},           // B's bottom edge
        {{1920, 1080}, {off, off}, {off, off}},        // B's top edge
        {{1920, 55.9}, {off, off}, {off, off}},        // below B
        {{3199.5, 1079.5}, {off, off}, {1279, 0}},     // B's top-right pixel
        {{-0.1, 10}, {off, off}, {off, off}},
    };
    Rig rig(twoScreens());
    rig.prefs.mouseValue = true;
    rig.controller->start();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        rig.pointer->at = c.p;
        rig.controller->sendMouse();
        EXPECT_EQ(rig.rendererOf(0).mice.back(), c.onA);
        EXPECT_EQ(rig.rendererOf(1).mice.back(), c.onB);
    }
}

// Qt's pointer (whole pixels, y down) lands on the pixel it points at: the top-left pixel
// of a screen is (0, 0) in that screen's window, the bottom-right one (w-1, h-1), and the
// first pixel row of a screen below another belongs to the lower screen only.
TEST(GlobalSpace, QtPointerPixelsMapToTheirScreen)
{
    const QRect upper(0, 0, 1920, 1080);
    const QRect lower(0, 1080, 1920, 1080);
    const GlobalSpace space(upper);
    const GlobalFrame a = space.frame(upper), b = space.frame(lower);
    EXPECT_EQ(a, (GlobalFrame{0, 0, 1920, 1080}));
    EXPECT_EQ(b, (GlobalFrame{0, -1080, 1920, 1080}));

    struct Case {
        QPoint qt;
        bool inA, inB;
        double x, y;  // from the top-left of the screen it is on
    };
    const Case cases[] = {
        {{0, 0}, true, false, 0, 0},
        {{1919, 1079}, true, false, 1919, 1079},
        {{5, 1080}, false, true, 5, 0},
        {{1919, 2159}, false, true, 1919, 1079},
    };
    for (const Case& c : cases) {
        const GlobalPoint p = space.pointer(c.qt);
        EXPECT_EQ(a.contains(p), c.inA);
        EXPECT_EQ(b.contains(p), c.inB);
        const GlobalFrame& f = c.inA ? a : b;
        EXPECT_EQ(std::trunc(p.x - f.left()), c.x);
        EXPECT_EQ(std::trunc(f.top() - p.y), c.y);
    }
}

TEST(DesktopController, WithoutANativeRendererWindowsTakeTheWebPath)
{
    Rig rig(twoScreens());
    rig.nativeAvailable = false;
    rig.withPages = true;
    rig.prefs.stored["B"] = leftStrip(0.5);
    rig.controller->start();
    ASSERT_EQ(rig.controller->windows().size(), 2u);
    FakeHost& b = rig.hostOf(1);
    ASSERT_NE(b.page, nullptr);
    EXPECT_EQ(b.renderer, nullptr);
    EXPECT_TRUE(b.page->evaluated.empty());  // not loaded yet
    b.page->onLoadFinished(true);
    ASSERT_EQ(b.page->evaluated.size(), 4u);
    EXPECT_TRUE(b.page->evaluated[0].startsWith("gld.apply({"));
    EXPECT_TRUE(b.page->evaluated[1].startsWith("gld.strips("));
    EXPECT_EQ(b.page->evaluated[2], "gld.resume()");
    EXPECT_TRUE(b.page->evaluated[3].startsWith("gld.strips("));

    rig.prefs.pausedValue = true;
    rig.controller->updateRunning();
    EXPECT_EQ(b.page->evaluated.back(), "gld.pause()");

    // Back to native: the page goes, the renderer gets the window's strips.
    rig.nativeAvailable = true;
    rig.controller->applyPrefs();
    EXPECT_EQ(rig.controller->windows()[1]->web(), nullptr);
    ASSERT_NE(b.renderer, nullptr);
    EXPECT_EQ(b.renderer->strips.back(), leftStrip(0.5));
    EXPECT_FALSE(b.renderer->isRunning);
}

} // namespace
} // namespace glimfen::testing
