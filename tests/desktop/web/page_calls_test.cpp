// The desktop window with a real Qt WebEngine page that records every call it gets: the
// queue while loading, the switch between page and renderer, strips, a page that cannot
// load, the controller's passes, and a page whose render process dies.
#include <csignal>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <gtest/gtest.h>

#include "desktop/desktop_controller.h"
#include "desktop/web/web_platform.h"
#include "desktop/x11/x11_desktop_window.h"
#include "fakes.h"
#include "web/web_support.h"

namespace glimfen::testing {
namespace {

const QString recorder = fixture(QStringLiteral("record/engine.html"));

// The calls the page recorded, oldest first.
std::vector<QString> calls(EnginePage* page)
{
    std::vector<QString> out;
    if (!page)
        return out;
    for (const QJsonValue& v : QJsonDocument::fromJson(page->title().toUtf8()).array())
        out.push_back(v.toString());
    return out;
}

TEST(PageCalls, CallsMadeWhileLoadingArriveInOrderWithOnePointerMove)
{
    WebWindow w(recorder);
    for (int i = 0; i < 3; ++i)
        w.show(QStringLiteral("{\"n\":%1}").arg(i));
    w.background().setRunning(false);
    w.background().setMouse(1, 2);
    w.background().setMouse(3, 4);
    w.background().setRunning(true);
    w.background().setMouse(5, 6);
    ASSERT_FALSE(w.window->web()->loaded()) << "the calls were meant to be made while the page loads";

    const std::vector<QString> expected = {
        "apply {\"n\":0}", "strips {}", "apply {\"n\":1}", "strips {}", "apply {\"n\":2}", "strips {}",
        "pause", "resume", "mouse 5,6"};
    EXPECT_TRUE(spinUntil([&] { return calls(w.page()).size() >= expected.size(); })) << w.page()->title().toStdString() << " loaded " << w.window->web()->loaded();
    EXPECT_EQ(calls(w.page()), expected);
    EXPECT_TRUE(w.window->web()->pending().empty());

    // Once loaded, a call goes straight in; strips changes are sent to the page.
    EdgeStrips s;
    s.left.on = true;
    s.left.width = 120;
    w.window->setStrips(s);
    w.background().setMouse(7, 8);
    EXPECT_TRUE(spinUntil([&] { return calls(w.page()).size() == expected.size() + 2; }));
    const auto got = calls(w.page());
    ASSERT_EQ(got.size(), expected.size() + 2);
    EXPECT_EQ(got[expected.size()], "strips {\"left\":[120,80,1]}");
    EXPECT_EQ(got.back(), "mouse 7,8");
}

TEST(PageCalls, WebNativeWebLoadsAFreshPage)
{
    WebWindow w(recorder);
    w.show("{\"first\":true}");
    w.background().setRunning(false);
    ASSERT_TRUE(spinUntil([&] { return calls(w.page()).size() == 3; }));

    auto renderer = [](WindowHost&) -> std::unique_ptr<BackgroundRenderer> { return std::make_unique<FakeRenderer>(); };
    w.window->useNative(renderer);
    EXPECT_EQ(w.window->web(), nullptr);
    w.background().setRunning(true);  // the renderer's: nothing reaches a page
    w.show("{\"second\":true}");
    EXPECT_FALSE(w.window->web()->loaded());
    EXPECT_TRUE(spinUntil([&] { return calls(w.page()).size() >= 2; }));
    spinFor(300);
    EXPECT_EQ(calls(w.page()), (std::vector<QString>{"apply {\"second\":true}", "strips {}"}));
}

TEST(PageCalls, AMissingPageQueuesNothingAndStaysBlack)
{
    WebWindow w(fixture(QStringLiteral("no-such-folder/engine.html")));
    w.show("{}");
    EXPECT_TRUE(spinUntil([&] { return w.window->web()->pending().empty(); }, 5000));
    for (int i = 0; i < 50; ++i)
        w.background().setMouse(i, 0);
    w.background().setRunning(true);
    EXPECT_TRUE(w.window->web()->pending().empty());
    EXPECT_FALSE(w.window->web()->loaded());
    spinFor(500);
    EXPECT_EQ(meanLevel(grabScreen()), 0.0);
}

// Each pass of the controller's web path: apply, strips, then that pass's pause or
// resume, and only then anything else.
TEST(PageCalls, ThroughTheControllerEveryApplyIsFollowedByItsRunState)
{
    QScreen* qs = QGuiApplication::primaryScreen();
    FakePrefs prefs;
    prefs.native = false;
    DesktopPlatform p;
    auto screens = std::make_unique<FakeScreens>();
    ScreenInfo info = screen(1, "S", qs->geometry(), qs->geometry());
    info.screen = qs;
    screens->list = {info};
    p.screens = std::move(screens);
    p.makeHost = [](const ScreenInfo& s) { return std::make_unique<X11DesktopWindow>(s.screen, s.geometry); };
    p.nativeAvailable = [] { return false; };
    p.makePage = makeWebPages(recorder);
    DesktopController controller(prefs, std::move(p));
    controller.start();
    controller.applyPrefs();
    prefs.pausedValue = true;
    controller.applyPrefs();
    controller.updateRunning();
    auto* page = static_cast<EnginePage*>(&controller.windows().at(0)->web()->page());
    ASSERT_TRUE(spinUntil([&] { return calls(page).size() >= 10; }));
    spinFor(300);

    const auto got = calls(page);
    int applies = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!got[i].startsWith("apply"))
            continue;
        ++applies;
        ASSERT_LT(i + 2, got.size());
        EXPECT_TRUE(got[i + 1].startsWith("strips")) << got[i + 1].toStdString();
        EXPECT_TRUE(got[i + 2] == "pause" || got[i + 2] == "resume") << got[i + 2].toStdString();
    }
    EXPECT_EQ(applies, 3);
    EXPECT_EQ(got.back(), "pause");
}

// A page whose render process dies is loaded again and handed where it was, three times
// in a row; the fourth time it stays down.
TEST(PageCrash, ARenderProcessThatDiesIsReplacedThreeTimesInARow)
{
    WebWindow w(recorder);
    w.show("{\"n\":7}");
    w.background().setRunning(false);
    w.background().setMouse(1, 1);
    ASSERT_TRUE(spinUntil([&] { return calls(w.page()).size() == 4; }));

    for (int round = 1; round <= 4; ++round) {
        const std::vector<int> renderers = descendantsWith("--type=renderer");
        ASSERT_FALSE(renderers.empty()) << "round " << round;
        for (int pid : renderers)
            kill(pid, SIGKILL);
        if (round <= 3) {
            // The count goes up when the reload starts, and until the new page has loaded
            // the title still holds the old page's calls: wait for the new page itself.
            ASSERT_TRUE(spinUntil([&] {
                return w.page()->reloads() == round && w.window->web()->loaded() && calls(w.page()).size() == 3;
            }))
                << "round " << round << ": " << w.page()->title().toStdString();
            EXPECT_EQ(calls(w.page()), (std::vector<QString>{"apply {\"n\":7}", "strips {}", "pause"}));
        } else {
            spinFor(2000);
            EXPECT_EQ(w.page()->reloads(), 3);
        }
    }
}

} // namespace
} // namespace glimfen::testing
