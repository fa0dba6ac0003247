// The private X connection against a real X server (run under tests/x_session.sh).

#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "desktop/x11/x11_events.h"
#include "desktop/x11/x11_reply.h"

using glimfen::X11Events;
using glimfen::XcbReply;

namespace {
// A round trip: when it returns, the server has handled everything sent before.
void sync(xcb_connection_t* c)
{
    const XcbReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
} // namespace

// An event that arrives ahead of a reply the program waits for is read into xcb's queue
// by that wait; the socket then shows nothing, and without a dispatch of the queue the
// event would sit there until some unrelated event came.
TEST(X11Events, EventsAReplyWaitLeftInTheQueueAreDispatchedBeforeTheLoopSleeps)
{
    const std::shared_ptr<X11Events> x11 = X11Events::open();
    ASSERT_TRUE(x11) << "needs an X server";
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t property = x11->atom("GLIMFEN_TEST_PROPERTY");
    int seen = 0;
    x11->listen([&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t&>(e).atom == property)
            ++seen;
    });
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x11->root(), XCB_CW_EVENT_MASK, &mask);
    sync(c);

    // Another client changes a property of the root window, and the server has sent us
    // the notice before it answers our next request.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, x11->root(), property, XCB_ATOM_STRING, 8, 1, "x");
    sync(other);
    xcb_disconnect(other);

    sync(c); // the reply wait reads the notice into xcb's queue
    EXPECT_EQ(seen, 0) << "nothing dispatched yet";

    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(seen, 1);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
