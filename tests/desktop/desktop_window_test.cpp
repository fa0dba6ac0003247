// The window's switch between renderer and page, and the page's calls: the queue that
// waits for the page to load, a page that cannot load, a page whose render process dies.
#include <gtest/gtest.h>

#include "fakes.h"
#include "render/render_view.h"

namespace glimfen::testing {
namespace {

struct WindowRig {
    FakeHost* host = nullptr;
    std::unique_ptr<DesktopWindow> window;
    std::vector<FakePage*> pages;
    DesktopWindow::PageFactory makePage = [this](WindowHost&) {
        auto p = std::make_unique<FakePage>();
        pages.push_back(p.get());
        return p;
    };
    DesktopWindow::RendererFactory makeRenderer = [this](WindowHost&) {
        auto r = std::make_unique<FakeRenderer>();
        host->renderer = r.get();
        return r;
    };

    WebBackground& web() { return *window->web(); }
    Background& background() { return *window->background(); }

    WindowRig()
    {
        auto h = std::make_unique<FakeHost>();
        host = h.get();
        const QRect g(0, 0, 800, 600);
        window = std::make_unique<DesktopWindow>(screen(5, "S", g, g), std::move(h));
    }
};

TEST(DesktopWindow, CallsMadeWhileLoadingArriveInOrderAfterTheLoad)
{
    WindowRig rig;
    for (int i = 0; i < 3; ++i)
        rig.window->showWeb(QStringLiteral("{\"n\":%1}").arg(i), rig.makePage);
    rig.background().setMouse(1, 2);
    rig.background().setRunning(false);
    rig.background().setMouse(3, 4);  // takes the place of the queued pointer move
    rig.background().setRunning(true);
    ASSERT_EQ(rig.pages.size(), 1u);
    EXPECT_TRUE(rig.pages[0]->evaluated.empty());
    EXPECT_FALSE(rig.web().loaded());

    rig.pages[0]->onLoadFinished(true);
    const std::vector<QString> expected = {
        "gld.apply({\"n\":0})", "gld.strips({})", "gld.apply({\"n\":1})", "gld.strips({})",
        "gld.apply({\"n\":2})", "gld.strips({})", "gld.pause()", "gld.mouse(3,4)", "gld.resume()"};
    EXPECT_EQ(rig.pages[0]->evaluated, expected);
    EXPECT_TRUE(rig.web().pending().empty());

    rig.background().setMouse(5, 6);
    EXPECT_EQ(rig.pages[0]->evaluated.back(), "gld.mouse(5,6)");
}

TEST(DesktopWindow, WebNativeWebStartsAFreshPage)
{
    WindowRig rig;
    rig.window->showWeb("{}", rig.makePage);
    rig.background().setRunning(false);
    rig.window->useNative(rig.makeRenderer);
    EXPECT_EQ(rig.window->web(), nullptr);
    ASSERT_NE(rig.window->renderer(), nullptr);
    rig.window->renderer()->setRunning(true);

    rig.window->showWeb("{\"second\":true}", rig.makePage);
    EXPECT_EQ(rig.window->renderer(), nullptr);
    ASSERT_EQ(rig.pages.size(), 2u);
    rig.pages[1]->onLoadFinished(true);
    EXPECT_EQ(rig.pages[1]->evaluated, (std::vector<QString>{"gld.apply({\"second\":true})", "gld.strips({})"}));
}

TEST(DesktopWindow, APageThatCannotLoadQueuesNothingMore)
{
    WindowRig rig;
    rig.window->showWeb("{}", rig.makePage);
    rig.background().setRunning(true);
    ASSERT_EQ(rig.web().pending().size(), 3u);
    rig.pages[0]->onLoadFinished(false);
    EXPECT_TRUE(rig.web().pending().empty());
    EXPECT_TRUE(rig.web().failed());
    rig.window->showWeb("{}", rig.makePage);
    rig.background().setMouse(1, 2);
    EXPECT_TRUE(rig.web().pending().empty());
    EXPECT_EQ(rig.pages.size(), 1u);
    rig.pages[0]->onLoadFinished(true);  // a late word from the failed page changes nothing
    EXPECT_TRUE(rig.pages[0]->evaluated.empty());

    // The native path and a later page start afresh.
    rig.window->useNative(rig.makeRenderer);
    rig.window->showWeb("{}", rig.makePage);
    ASSERT_EQ(rig.pages.size(), 2u);
    EXPECT_EQ(rig.web().pending().size(), 2u);
}

// A render process that dies before the page ever loaded: up to three times the page is
// loaded again and the calls wait for it; the fourth time it gives up like a page that
// cannot load, and a long session of changes afterwards queues nothing for it.
TEST(DesktopWindow, APageThatKeepsCrashingBeforeItsFirstLoadGivesUpAndQueuesNothing)
{
    const struct {
        int crashes;
        bool gaveUp;
    } cases[] = {{1, false}, {3, false}, {4, true}, {6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crashes);
        WindowRig rig;
        rig.window->showWeb("{\"n\":1}", rig.makePage);
        rig.background().setRunning(true);
        FakePage& page = *rig.pages.at(0);
        for (int i = 0; i < c.crashes; ++i)
            page.onProcessGone();
        EXPECT_EQ(page.reloads, std::min(c.crashes, WebBackground::maxCrashesInRow));
        EXPECT_EQ(page.hidden, c.gaveUp);
        EXPECT_EQ(rig.web().failed(), c.gaveUp);

        // A thousand state changes, as slider ticks and pauses make them.
        for (int i = 0; i < 1000; ++i) {
            rig.window->showWeb(QStringLiteral("{\"n\":%1}").arg(i), rig.makePage);
            rig.background().setRunning(i % 2 == 0);
            rig.background().setMouse(i, i);
            rig.window->setStrips(EdgeStrips());
        }
        EXPECT_EQ(rig.pages.size(), 1u);
        if (c.gaveUp) {
            EXPECT_TRUE(rig.web().pending().empty());
            page.onLoadFinished(true);
            EXPECT_TRUE(page.evaluated.empty());
        } else {
            // Still loading: everything waits, one pointer move among it.
            EXPECT_EQ(rig.web().pending().size(), 3u + 4 * 1000 + 1);
            page.onLoadFinished(true);
            EXPECT_TRUE(rig.web().pending().empty());
            EXPECT_EQ(page.evaluated.back(), "gld.strips({})");
        }
    }
}

// A page whose render process dies after it loaded is loaded again and handed the last
// settings, strips and pause state; what comes while it reloads is not queued.
TEST(DesktopWindow, APageLoadedAgainAfterACrashGetsItsLastState)
{
    WindowRig rig;
    rig.window->showWeb("{\"n\":1}", rig.makePage);
    FakePage& page = *rig.pages.at(0);
    page.onLoadFinished(true);
    rig.background().setRunning(false);
    page.onProcessGone();
    EXPECT_EQ(page.reloads, 1);
    EXPECT_FALSE(rig.web().loaded());
    page.evaluated.clear();

    rig.window->showWeb("{\"n\":2}", rig.makePage);
    rig.background().setMouse(4, 4);
    EXPECT_TRUE(page.evaluated.empty());
    EXPECT_TRUE(rig.web().pending().empty());
    page.onLoadFinished(false);  // a reload that failed: the page stays as it is
    EXPECT_FALSE(rig.web().failed());
    page.onLoadFinished(true);
    EXPECT_EQ(page.evaluated, (std::vector<QString>{"gld.apply({\"n\":2})", "gld.strips({})", "gld.pause()"}));
    rig.background().setMouse(5, 5);
    EXPECT_EQ(page.evaluated.back(), "gld.mouse(5,5)");
}

TEST(DesktopWindow, StripsGoToTheRendererOrThePageOrWaitInTheWindow)
{
    WindowRig rig;
    EdgeStrips s;
    s.bottom.on = true;
    s.bottom.darkness = 0.5;
    rig.window->setStrips(s);  // neither: kept
    EXPECT_EQ(rig.window->strips(), s);
    rig.window->useNative(rig.makeRenderer);
    ASSERT_EQ(rig.host->renderer->strips.size(), 1u);
    EXPECT_EQ(rig.host->renderer->strips[0], s);
    rig.window->setStrips(EdgeStrips());
    EXPECT_EQ(rig.host->renderer->strips.back(), EdgeStrips());
}

} // namespace
} // namespace glimfen::testing

// The window view's frame timer: the interval nearest to the preferred rate (a truncated
// one runs fast: 41 ms is 24.4 frames a second, not 24).
TEST(DesktopWindow, FrameTimerIntervalIsTheNearestToTheRate)
{
    const struct {
        int fps;
        long ms;
    } cases[] = {{24, 42}, {30, 33}, {60, 17}, {144, 7}, {1, 1000}, {0, 1000}, {1000, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(glimfen::render::RenderView::frameInterval(c.fps).count(), c.ms) << c.fps << " fps";
}
