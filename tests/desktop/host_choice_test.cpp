// Which host a session gets, from the hosts' table: every fact that decides it, the ones
// that must not, and Qt's platform each host is started on.
#include <gtest/gtest.h>

#include <string>

#include "desktop/host_choice.h"
#include "desktop/platform/desktop_platform.h"

namespace glimfen {
namespace {

// Feeds hand-written session facts to chooseHost with the table from desktopHosts() and compares
// the name of the host it picks; the second test passes that host and the same facts on to
// qtPlatformFor and compares the platform text. The two tests share no state, and a row depends on
// no row before it. Where several hosts could fit, the expected names fix the precedence: plasma
// wins over a forced X11, and a forced X11 wins over layer-shell.
TEST(HostChoice, FromTheSessionsFacts)
{
    // The facts are filled by position, so a bool inserted in the middle of SessionFacts would
    // still compile and shift the meaning of the rows. Rows with six values leave plasmaPlugin at
    // its default.
    struct Case {
        const char* what;
        SessionFacts facts;
        const char* expected;
    };
    // Fields: wayland, forceX11, layerShell, fromExtension, extensionEnabled, xwayland, plasmaPlugin.
    const Case cases[] = {
        {"X11 session", {false, false, false, false, false, true}, "x11"},
        {"X11 session, extension enabled elsewhere", {false, false, false, false, true, true}, "x11"},
        {"Wayland, forced through Xwayland", {true, true, true, false, false, true}, "x11"},
        {"sway", {true, false, true, false, false, false}, "layer-shell"},
        {"sway with Xwayland", {true, false, true, false, false, true}, "layer-shell"},
        {"started by the extension", {true, false, false, true, true, true}, "gnome"},
        {"started by the extension, no Xwayland", {true, false, false, true, true, false}, "gnome"},
        {"GNOME, extension on: a start from the menu", {true, false, false, false, true, true}, "hand-over"},
        {"GNOME, extension on, no Xwayland", {true, false, false, false, true, false}, "hand-over"},
        {"GNOME, extension off", {true, false, false, false, false, true}, "xwayland"},
        {"GNOME, extension off, no Xwayland", {true, false, false, false, false, false}, "none"},
        {"weston without Xwayland", {true, false, false, false, false, false}, "none"},
        {"Plasma 6 on Wayland with the plugin", {true, false, true, false, false, true, true}, "plasma"},
        {"Plasma 6 on X11 with the plugin", {false, false, false, false, false, true, true}, "plasma"},
        {"Plasma 6 forced through Xwayland, with the plugin", {true, true, true, false, false, true, true}, "plasma"},
        {"Plasma on Wayland without the plugin", {true, false, true, false, false, true, false}, "layer-shell"},
    };
    // The name is wrapped in std::string so that text is compared, not a pointer. For {true,
    // false, false, false, true, false} the session is Wayland with the extension enabled but not
    // the one that started us, so hand-over is expected even without Xwayland.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(chooseHost(c.facts, desktopHosts()).name), c.expected) << c.what;
    // The last row takes whatever no other row took.
    EXPECT_TRUE(desktopHosts().back().probe(SessionFacts{}));
}

TEST(HostChoice, QtPlatformOfEachHost)
{
    struct Case {
        const char* what;
        SessionFacts facts;
        bool userPlatform; // QT_QPA_PLATFORM is set
        const char* expected; // null: left as it is
    };
    // One host can need different platforms: plasma gives wayland;xcb on Wayland but xcb on X11 or
    // when forced, so the host alone does not settle the answer.
    const Case cases[] = {
        {"X11 session", {false, false, false, false, false, true}, false, "xcb"},
        {"X11 session, the user's platform", {false, false, false, false, false, true}, true, nullptr},
        {"forced through Xwayland", {true, true, true, false, false, true}, false, "xcb"},
        {"sway", {true, false, true, false, false, false}, false, "wayland;xcb"},
        {"sway, the user's platform", {true, false, true, false, false, false}, true, nullptr},
        {"started by the extension", {true, false, false, true, true, true}, false, "wayland"},
        {"hand-over", {true, false, false, false, true, true}, false, "xcb"},
        // XWayland's windows need xcb whatever the user set.
        {"GNOME through XWayland", {true, false, false, false, false, true}, false, "xcb"},
        {"GNOME through XWayland, the user's platform", {true, false, false, false, false, true}, true, "xcb"},
        {"nothing to show on", {true, false, false, false, false, false}, false, "wayland;xcb"},
        // Plasma's plugin draws: the tray and the panel run on the session's own platform.
        {"Plasma on Wayland", {true, false, true, false, false, true, true}, false, "wayland;xcb"},
        {"Plasma on X11", {false, false, false, false, false, true, true}, false, "xcb"},
        {"Plasma forced through Xwayland", {true, true, true, false, false, true, true}, false, "xcb"},
        {"Plasma, the user's platform", {true, false, true, false, false, true, true}, true, nullptr},
    };
    for (const Case& c : cases) {
        const char* platform = qtPlatformFor(chooseHost(c.facts, desktopHosts()), c.facts, c.userPlatform);
        // A std::string must not be built from a null pointer, so null on either side becomes
        // (unset). Two nulls then compare equal, and a null against xcb fails with readable text.
        EXPECT_EQ(platform ? std::string(platform) : std::string("(unset)"),
                  c.expected ? std::string(c.expected) : std::string("(unset)"))
            << c.what;
    }
}

} // namespace
} // namespace glimfen
