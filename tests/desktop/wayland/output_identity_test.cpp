// An output's stable id from what a Wayland compositor reports: wl_output carries make and
// model, the serial only appears inside the description (wlroots writes
// "MAKE MODEL SERIAL (NAME)"; other compositors write other things).

#include <gtest/gtest.h>

#include "desktop/wayland/wayland_screen_source.h"

namespace glimfen {
namespace {

TEST(OutputIdentity, FollowsTheX11RuleWithTheSerialFromTheDescription)
{
    struct Case {
        const char* make;
        const char* model;
        const char* description;
        const char* name;
        const char* id;
    };
    const Case cases[] = {
        // wlroots, with a serial: the connector is not part of the id
        {"Dell Inc.", "DELL U2720Q", "Dell Inc. DELL U2720Q 8TZ5J63 (DP-1)", "DP-1", "Dell Inc.|DELL U2720Q|8TZ5J63"},
        // a serial with spaces in it
        {"Goldstar", "LG HDR 4K", "Goldstar LG HDR 4K 0x0000 B7E1 (HDMI-A-1)", "HDMI-A-1",
         "Goldstar|LG HDR 4K|0x0000 B7E1"},
        // wlroots without a serial (headless sway): two such outputs keep apart by connector
        {"headless", "headless", "headless headless  (HEADLESS-1)", "HEADLESS-1", "headless|headless|@HEADLESS-1"},
        {"headless", "headless", "headless headless (HEADLESS-2)", "HEADLESS-2", "headless|headless|@HEADLESS-2"},
        // another compositor's description form: no serial is read out of it
        {"Samsung", "S24", "Samsung S24 - DP-2", "DP-2", "Samsung|S24|@DP-2"},
        {"Samsung", "S24", "Samsung S24X (DP-2)", "DP-2", "Samsung|S24|@DP-2"},
        // no description at all
        {"Samsung", "S24", "", "DP-3", "Samsung|S24|@DP-3"},
        // nothing but a connector name; nothing at all
        {"", "", "", "WL-1", "WL-1"},
        {"", "", "", "", "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputStableID(QString::fromUtf8(c.make), QString::fromUtf8(c.model),
                                 QString::fromUtf8(c.description), QString::fromUtf8(c.name), 42),
                  QString::fromUtf8(c.id))
            << c.description;
}

} // namespace
} // namespace glimfen
