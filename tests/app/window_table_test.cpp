// The window table on the offscreen platform: every row makes its window with its view
// loaded over the objects the shell hands out, and the views find, show and list the
// windows by their ids.
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "app/panel/panel_actions.h"
#include "app/panel/panel_model.h"
#include "app/strips/strips_model.h"
#include "app/views/window_kind.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"

using namespace glimfen;

namespace {

// Does nothing for either call and gives an empty list of reasons, so nothing outside the test
// affects the panel model.
struct QuietDesktop final : PanelDesktop {
    void applyPrefs() override {}
    void updateRunning() override {}
    QStringList stillReasons() override { return {}; }
};

// A fixed layout of one 1280 by 800 screen and a single window entry carrying the same number 1.
// There is no pointer position, and strips handed over are dropped.
struct OneScreen final : StripsDesktop {
    std::vector<Screen> screens() override { return {{QStringLiteral("screen-1"), 1, GlobalFrame{0, 0, 1280, 800}}}; }
    std::optional<GlobalPoint> pointer() override { return std::nullopt; }
    std::vector<std::uint32_t> windowScreens() override { return {1}; }
    void setWindowStrips(std::size_t, const EdgeStrips&) override {}
};

// Login start stays off: enabling fails and leaves the error string untouched, while disabling
// succeeds because it is already off.
struct NoLogin final : LoginItem {
    bool enabled() const override { return false; }
    bool enable(QString*) override { return false; }
    bool disable(QString*) override { return true; }
};

QString errorsOf(const QQuickView& view)
{
    QStringList out;
    for (const QQmlError& e : view.errors())
        out.append(e.toString());
    return out.join(QLatin1Char('\n'));
}

} // namespace

TEST(WindowTable, EveryRowMakesItsWindowOverTheShellsObjects)
{
    QTemporaryDir dir;
    // Declared after the scratch folder, so the store is destroyed before the folder is removed.
    DefaultsStore store{(dir.path() + QStringLiteral("/desktop.json")).toStdString()};
    Prefs prefs{store};
    QuietDesktop desktop;
    OneScreen screens;
    PanelModel panel(prefs, desktop, std::make_unique<NoLogin>());
    StripsModel editor(prefs, screens);
    PanelActions actions;
    // The names the shell gives (AppShell::views); any other a view asks for stays null.
    std::set<std::string> unknown;
    ShellViews::Setup setup;
    setup.model = [&](std::string_view name) -> QObject* {
        if (name == "panel")
            return &panel;
        if (name == "editor")
            return &editor;
        if (name == "actions")
            return &actions;
        // Noting the name turns a mistyped or new one into a failure at the end of the test,
        // instead of a view quietly running on null.
        unknown.insert(std::string(name));
        return nullptr;
    };
    // Declared after the models, so the views are destroyed first and never outlive the objects
    // handed to them.
    std::unique_ptr<ShellViews> views = makeShellViews(setup);
    // With an empty table the loop below would check nothing and still pass.
    ASSERT_FALSE(windowTable().empty());

    std::set<std::string> ids;
    std::vector<QWindow*> made;
    for (const WindowKind* kind : windowTable()) {
        SCOPED_TRACE(kind->id);
        EXPECT_TRUE(ids.insert(kind->id).second) << "two rows share the id";
        EXPECT_EQ(views->window(kind->id), nullptr) << "made before it was asked for";
        views->show(kind->id, QRect(200, 10, 1, 1));
        // The cast gives null both for a missing window and for one that is not a QML view, so one
        // assertion covers both.
        auto* window = qobject_cast<QQuickView*>(views->window(kind->id));
        ASSERT_NE(window, nullptr);
        // Comes before the root object assertion, which ends the test, so that the QML errors are
        // printed first.
        EXPECT_EQ(window->status(), QQuickView::Ready) << qPrintable(errorsOf(*window));
        ASSERT_NE(window->rootObject(), nullptr);
        EXPECT_GT(window->rootObject()->implicitHeight(), 0);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(views->make(kind->id), window) << "made twice";
        EXPECT_FALSE(views->justHidByFocusLoss(kind->id));
        made.push_back(window);
    }
    // The message is built only on failure, so begin() is not dereferenced on an empty set.
    EXPECT_TRUE(unknown.empty()) << *unknown.begin();
    // Compares pointers in table order, so an extra, missing or reordered window fails.
    EXPECT_EQ(views->windows(), made);
    EXPECT_EQ(views->panel(), views->window(ShellViews::panelId));
    EXPECT_NE(views->panel(), nullptr) << "the shell opens the panel by its id";

    // An id no row has: nothing is made or shown.
    EXPECT_EQ(views->make("no-such-window"), nullptr);
    views->show("no-such-window");
    EXPECT_EQ(views->window("no-such-window"), nullptr);
    EXPECT_EQ(views->windows().size(), made.size());
}
