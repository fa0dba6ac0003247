// The window's switch between renderer and page, and the queue of script calls that
// waits for the page to load.
#include <gtest/gtest.h>

#include "fakes.h"
#include "view/qt_window_view.h"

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
    rig.window->run("gld.mouse(1,2)");
    rig.window->run("gld.pause()");
    rig.window->run("gld.mouse(3,4)");  // takes the place of the queued pointer move
    rig.window->run("gld.resume()");
    ASSERT_EQ(rig.pages.size(), 1u);
    EXPECT_TRUE(rig.pages[0]->evaluated.empty());
    EXPECT_FALSE(rig.window->loaded());

    rig.pages[0]->onLoaded();
    const std::vector<QString> expected = {
        "gld.apply({\"n\":0})", "gld.strips({})", "gld.apply({\"n\":1})", "gld.strips({})",
        "gld.apply({\"n\":2})", "gld.strips({})", "gld.pause()", "gld.mouse(3,4)", "gld.resume()"};
    EXPECT_EQ(rig.pages[0]->evaluated, expected);
    EXPECT_TRUE(rig.window->pending().empty());

    rig.window->run("gld.mouse(5,6)");
    EXPECT_EQ(rig.pages[0]->evaluated.back(), "gld.mouse(5,6)");
}

TEST(DesktopWindow, WebNativeWebStartsAFreshPage)
{
    WindowRig rig;
    rig.window->showWeb("{}", rig.makePage);
    rig.window->run("gld.pause()");
    rig.window->useNative(rig.makeRenderer);
    EXPECT_EQ(rig.window->page(), nullptr);
    EXPECT_TRUE(rig.window->pending().empty());
    ASSERT_NE(rig.window->renderer(), nullptr);
    rig.window->renderer()->setRunning(true);

    rig.window->showWeb("{\"second\":true}", rig.makePage);
    EXPECT_EQ(rig.window->renderer(), nullptr);
    ASSERT_EQ(rig.pages.size(), 2u);
    rig.pages[1]->onLoaded();
    EXPECT_EQ(rig.pages[1]->evaluated, (std::vector<QString>{"gld.apply({\"second\":true})", "gld.strips({})"}));
}

TEST(DesktopWindow, APageThatCannotLoadQueuesNothingMore)
{
    WindowRig rig;
    rig.window->showWeb("{}", rig.makePage);
    rig.window->run("gld.resume()");
    ASSERT_EQ(rig.window->pending().size(), 3u);
    rig.pages[0]->onFailed();
    EXPECT_TRUE(rig.window->pending().empty());
    rig.window->showWeb("{}", rig.makePage);
    rig.window->run("gld.mouse(1,2)");
    EXPECT_TRUE(rig.window->pending().empty());
    EXPECT_EQ(rig.pages.size(), 1u);

    // The native path and a later page start afresh.
    rig.window->useNative(rig.makeRenderer);
    rig.window->showWeb("{}", rig.makePage);
    ASSERT_EQ(rig.pages.size(), 2u);
    EXPECT_EQ(rig.window->pending().size(), 2u);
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
        EXPECT_EQ(glimfen::QtWindowView::frameInterval(c.fps).count(), c.ms) << c.fps << " fps";
}
