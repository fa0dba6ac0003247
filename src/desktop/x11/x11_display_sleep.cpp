/*
 * Merges two signals into one asleep state: notify events pushed through the shared X11Events
 * listener, and a DPMS query repeated by a timer. The constructor subscribes and checks which
 * extensions exist but starts no timer; setPolling() and each DPMS change decide through
 * updatePolling() whether it runs. Either signal ends in changed(), which calls onChanged if one
 * is set.
 */
#include "desktop/x11/x11_display_sleep.h"

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include "desktop/x11/x11_events.h"
#include "desktop/x11/x11_reply.h"

namespace glimfen {

X11DisplaySleep::X11DisplaySleep(std::shared_ptr<X11Events> x11) : m_x11(std::move(x11))
{
    m_dpmsTimer.setInterval(2000);
    QObject::connect(&m_dpmsTimer, &QTimer::timeout, [this] { pollDpms(); });
    xcb_connection_t* c = m_x11->connection();
    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (saver && saver->present) {
        const std::uint8_t notifyType = saver->first_event + XCB_SCREENSAVER_NOTIFY;
        xcb_screensaver_select_input(c, m_x11->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
        m_x11->listen([this, notifyType](const xcb_generic_event_t& e) {
            // The top bit marks events sent by a client with SendEvent; masking it off leaves the
            // type number.
            if ((e.response_type & 0x7f) != notifyType)
                return;
            const auto& n = reinterpret_cast<const xcb_screensaver_notify_event_t&>(e);
            m_xSaverOn = n.state == XCB_SCREENSAVER_STATE_ON || n.state == XCB_SCREENSAVER_STATE_CYCLE;
            changed();
        });
    }
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
    m_hasDpms = dpms && dpms->present;
    xcb_flush(c);
}

void X11DisplaySleep::setPolling(bool anyRunning)
{
    m_anyRunning = anyRunning;
    updatePolling();
}

void X11DisplaySleep::updatePolling()
{
    const bool poll = m_hasDpms && (m_anyRunning || m_dpmsOff);
    if (poll && !m_dpmsTimer.isActive())
        m_dpmsTimer.start();
    else if (!poll && m_dpmsTimer.isActive())
        m_dpmsTimer.stop();
}

void X11DisplaySleep::pollDpms()
{
    xcb_connection_t* c = m_x11->connection();
    const XcbReply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
    // No reply, or DPMS disabled, counts as awake whatever the power level says.
    const bool off = info && info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
    if (off != m_dpmsOff) {
        m_dpmsOff = off;
        // With no window running, a wake-up seen here removes the last reason to poll, and the
        // timer stops until setPolling() starts it again.
        updatePolling();
        changed();
    }
}

void X11DisplaySleep::changed()
{
    if (onChanged)
        onChanged();
}

} // namespace glimfen
