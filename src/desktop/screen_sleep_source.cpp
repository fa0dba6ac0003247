#include "desktop/screen_sleep_source.h"

#include <cstdlib>
#include <iterator>

#include <QDBusMessage>
#include <QDebug>
#include <QLoggingCategory>

// What the screens' sleep is made of, when it changes (with the screens' states, in the
// controller's category).
Q_LOGGING_CATEGORY(glimfenSleepState, "glimfen.desktop.state", QtWarningMsg)

#include "desktop/dbus_calls.h"

namespace glimfen {

namespace {
// The desktops' screen-saver services: bus name and interface (the same), and the path
// GetActive is asked on.
struct Saver {
    const char* name;
    const char* path;
};
const Saver savers[] = {{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
                        {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
                        {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"}};
const QString logindName = QStringLiteral("org.freedesktop.login1");
} // namespace

ScreenSleepSource::ScreenSleepSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                                     std::unique_ptr<DisplaySleep> display)
    : m_display(std::move(display)), m_session(sessionBus)
{
    QDBusConnection system = systemBus;
    if (!system.isConnected() ||
        !system.connect(logindName, QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)))) {
        qInfo("glimfen-desktop: no system bus: suspend is not followed");
    } else {
        // logind gone (or restarted) cannot end the suspend it announced: it ends here.
        m_logind.setConnection(system);
        m_logind.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        m_logind.addWatchedService(logindName);
        connect(&m_logind, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            if (m_suspending)
                prepareForSleep(false);
        });
    }

    if (m_session.isConnected()) {
        m_saverOwners.setConnection(m_session);
        m_saverOwners.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        connect(&m_saverOwners, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &ScreenSleepSource::saverOwnerChanged);
        for (int i = 0; i < int(std::size(savers)); ++i) {
            const QString name = QString::fromLatin1(savers[i].name);
            // Any sender, any path: KDE's service answers on two paths, the others on one.
            m_session.connect(QString(), QString(), name, QStringLiteral("ActiveChanged"), this,
                              SLOT(saverActiveChanged(bool)));
            m_saverOwners.addWatchedService(name);
            askSaver(i);
        }
    } else {
        qInfo("glimfen-desktop: no session bus: the desktop's screen saver is not followed");
    }

    if (m_display) {
        m_display->onChanged = [this] { update(); };
        if (m_display->asleep())
            update();
    }
}

ScreenSleepSource::~ScreenSleepSource() = default;

void ScreenSleepSource::prepareForSleep(bool sleeping)
{
    m_suspending = sleeping;
    update();
}

void ScreenSleepSource::saverActiveChanged(bool active)
{
    setSaver(message().service(), active);
}

void ScreenSleepSource::askSaver(int index, const QString& owner)
{
    const Saver& saver = savers[index];
    const QString name = QString::fromLatin1(saver.name);
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, QString::fromLatin1(saver.path), name, QStringLiteral("GetActive"));
    // Asking must not start a saver that is not running.
    call.setAutoStartService(false);
    callThen(m_session, call, this, [this, owner](const QDBusMessage& reply) {
        // The answer comes from the owner's unique name: the same key as its signals. Qt 6.8
        // leaves the sender out of an asynchronous answer: then the owner that was asked.
        const QString from = reply.service().isEmpty() ? owner : reply.service();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            setSaver(from, reply.arguments().constFirst().toBool());
    });
}

void ScreenSleepSource::saverOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (name.startsWith(QLatin1Char(':'))) {
        // An active saver's connection closed: it no longer counts.
        if (newOwner.isEmpty())
            setSaver(name, false);
        return;
    }
    // A saver's name changed hands: the old owner gave it up, the new one is asked.
    if (!oldOwner.isEmpty())
        setSaver(oldOwner, false);
    if (!newOwner.isEmpty())
        for (int i = 0; i < int(std::size(savers)); ++i)
            if (name == QLatin1String(savers[i].name))
                askSaver(i, newOwner);
}

void ScreenSleepSource::setSaver(const QString& owner, bool active)
{
    if (owner.isEmpty())
        return;
    if (active) {
        if (m_saversActive.insert(owner).second)
            m_saverOwners.addWatchedService(owner);
    } else if (m_saversActive.erase(owner)) {
        m_saverOwners.removeWatchedService(owner);
    }
    update();
}

void ScreenSleepSource::setPolling(bool anyRunning)
{
    if (m_display)
        m_display->setPolling(anyRunning);
}

void ScreenSleepSource::update()
{
    const bool displayAsleep = m_display && m_display->asleep();
    const bool asleep = m_suspending || !m_saversActive.empty() || displayAsleep;
    const QString why = QStringLiteral("suspend %1, screen savers active %2, display asleep %3")
                            .arg(m_suspending ? "yes" : "no")
                            .arg(m_saversActive.empty() ? QStringLiteral("none")
                                                        : QStringList(m_saversActive.begin(), m_saversActive.end())
                                                              .join(QLatin1Char(' ')))
                            .arg(displayAsleep ? "yes" : "no");
    if (why != m_loggedWhy) {
        m_loggedWhy = why;
        qCDebug(glimfenSleepState, "sleep: %s", qPrintable(why));
    }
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
