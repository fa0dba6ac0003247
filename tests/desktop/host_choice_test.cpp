// Which host a session gets: every fact that decides it, and the ones that must not.
#include <gtest/gtest.h>

#include "desktop/host_choice.h"

namespace glimfen {
namespace {

// The rows pin an order of precedence. Without Wayland the answer is x11 whatever else is set, and
// forceX11 wins over a layer shell. A start from the extension gives gnome even though
// extensionEnabled is set too; only with fromExtension false does that flag mean handOver.
// Xwayland decides last, between xwayland and none.
TEST(HostChoice, FromTheSessionsFacts)
{
    using H = HostChoice;
    struct Case {
        const char* what;
        // Filled by position from six bools, so two swapped values still compile and quietly test
        // another session.
        SessionFacts facts;
        H expected;
    };
    // Fields: wayland, forceX11, layerShell, fromExtension, extensionEnabled, xwayland.
    const Case cases[] = {
        {"X11 session", {false, false, false, false, false, true}, H::x11},
        {"X11 session, extension enabled elsewhere", {false, false, false, false, true, true}, H::x11},
        {"Wayland, forced through Xwayland", {true, true, true, false, false, true}, H::x11},
        {"sway", {true, false, true, false, false, false}, H::layerShell},
        {"sway with Xwayland", {true, false, true, false, false, true}, H::layerShell},
        {"started by the extension", {true, false, false, true, true, true}, H::gnome},
        {"started by the extension, no Xwayland", {true, false, false, true, true, false}, H::gnome},
        {"GNOME, extension on: a start from the menu", {true, false, false, false, true, true}, H::handOver},
        {"GNOME, extension on, no Xwayland", {true, false, false, false, true, false}, H::handOver},
        {"GNOME, extension off", {true, false, false, false, false, true}, H::xwayland},
        {"GNOME, extension off, no Xwayland", {true, false, false, false, false, false}, H::none},
        {"weston without Xwayland", {true, false, false, false, false, false}, H::none},
    };
    // The last two rows hold the same facts under different names, and so must get the same
    // answer.
    for (const Case& c : cases)
        EXPECT_EQ(chooseHost(c.facts), c.expected) << c.what;
}

} // namespace
} // namespace glimfen
