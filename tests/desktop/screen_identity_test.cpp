// Which text keys a screen's stored strips: built from what Qt reads from the EDID.
#include <gtest/gtest.h>

#include "desktop/screen_identity.h"

namespace glimfen {
namespace {

TEST(ScreenIdentity, StableIDFromEdidConnectorOrNumber)
{
    struct Case {
        const char *manufacturer, *model, *serial, *connector;
        std::uint32_t displayID;
        const char* expected;
    };
    const Case cases[] = {
        {"Dell Inc.", "DELL U2720Q", "8X9Z2M3", "DP-1", 401, "Dell Inc.|DELL U2720Q|8X9Z2M3"},
        // The same monitor on another connector keeps its id.
        {"Dell Inc.", "DELL U2720Q", "8X9Z2M3", "HDMI-2", 77, "Dell Inc.|DELL U2720Q|8X9Z2M3"},
        // No serial number: two of one model are told apart by their connectors.
        {"Acme", "View 24", "", "DP-1", 401, "Acme|View 24|@DP-1"},
        {"Acme", "View 24", " ", "DP-2", 402, "Acme|View 24|@DP-2"},
        // No EDID (virtual screens, Xvfb's monitors): the connector or monitor name.
        {"", "", "", "LEFT", 300, "LEFT"},
        {"", "", "", "", 300, "300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stableID(c.manufacturer, c.model, c.serial, c.connector, c.displayID), QString(c.expected))
            << c.connector;
}

} // namespace
} // namespace glimfen
