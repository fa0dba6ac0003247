#include "desktop/screen_sleep_source.h"

#include "desktop/x11/x11_reply.h"

#include <cstdlib>

#include <QDBusMessage>
#include <QDebug>
#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include "desktop/x11/x11_events.h"

namespace glimfen {

namespace {
// Interfaces and paths of the desktops' screen-saver services.
const char* const saverInterfaces[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                                       "org.mate.ScreenSaver", "org.cinnamon.ScreenSaver"};
} // namespace

ScreenSleepSource::ScreenSleepSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                                     std::shared_ptr<X11Events> x11)
    : m_x11(std::move(x11))
{
    QDBusConnection system = systemBus;
    if (!system.isConnected() ||
        !system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool))))
        qInfo("glimfen-desktop: no system bus: suspend is not followed");

    QDBusConnection session = sessionBus;
    if (session.isConnected()) {
        // Any sender, any path: KDE's service answers on two paths, the others on one.
        for (const char* interface : saverInterfaces)
            session.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"),
                            this, SLOT(saverActiveChanged(bool)));
    } else {
        qInfo("glimfen-desktop: no session bus: the desktop's screen saver is not followed");
    }

    if (m_x11) {
        xcb_connection_t* c = m_x11->connection();
        const xcb_query_extension_reply_t* saver = xcb_get_extension_data(c, &xcb_screensaver_id);
        if (saver && saver->present) {
            const std::uint8_t notifyType = saver->first_event + XCB_SCREENSAVER_NOTIFY;
            xcb_screensaver_select_input(c, m_x11->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
            m_x11->listen([this, notifyType](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != notifyType)
                    return;
                const auto& n = reinterpret_cast<const xcb_screensaver_notify_event_t&>(e);
                m_xSaverOn = n.state == XCB_SCREENSAVER_STATE_ON || n.state == XCB_SCREENSAVER_STATE_CYCLE;
                update();
            });
        }
        const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
        m_hasDpms = dpms && dpms->present;
        xcb_flush(c);
    }

    m_dpmsTimer.setInterval(2000);
    connect(&m_dpmsTimer, &QTimer::timeout, this, &ScreenSleepSource::pollDpms);
}

ScreenSleepSource::~ScreenSleepSource() = default;

void ScreenSleepSource::prepareForSleep(bool sleeping)
{
    m_suspending = sleeping;
    update();
}

void ScreenSleepSource::saverActiveChanged(bool active)
{
    const QString sender = message().service();
    if (active)
        m_saversActive.insert(sender);
    else
        m_saversActive.erase(sender);
    update();
}

void ScreenSleepSource::setPolling(bool anyRunning)
{
    m_anyRunning = anyRunning;
    updatePolling();
}

void ScreenSleepSource::updatePolling()
{
    const bool poll = m_hasDpms && (m_anyRunning || m_dpmsOff);
    if (poll && !m_dpmsTimer.isActive())
        m_dpmsTimer.start();
    else if (!poll && m_dpmsTimer.isActive())
        m_dpmsTimer.stop();
}

void ScreenSleepSource::pollDpms()
{
    xcb_connection_t* c = m_x11->connection();
    const XcbReply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
    const bool off = info && info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
    m_x11->dispatch();
    if (off != m_dpmsOff) {
        m_dpmsOff = off;
        update();
    }
}

void ScreenSleepSource::update()
{
    const bool asleep = m_suspending || !m_saversActive.empty() || m_xSaverOn || m_dpmsOff;
    updatePolling();
    if (asleep == m_asleep)
        return;
    m_asleep = asleep;
    if (m_asleep) {
        if (onSleep)
            onSleep();
    } else if (onWake) {
        onWake();
    }
}

} // namespace glimfen
