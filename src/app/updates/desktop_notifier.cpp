/*
 * Sends each announcement as an asynchronous Notify call and remembers the id the service answers
 * with. That id ties the rest together: the next announcement replaces the notification it names,
 * and the service's signals count only when they carry it.
 */
#include "app/updates/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

#include "base/foreign_text.h"

namespace glimfen {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent), m_bus(sessionBus)
{
    if (!m_bus.isConnected())
        return;
    // Qt matches these slots by their signature text, so it must agree with the header's
    // declarations and the signals' arguments.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifier::announce(const QString& summary, const QString& body)
{
    // -1 leaves the time limit to Qt D-Bus's default.
    send(summary, body, -1);
}

void DesktopNotifier::announceAndWait(const QString& summary, const QString& body, int timeoutMs)
{
    // Null means there is no bus, so this returns at once instead of waiting.
    if (QDBusPendingCallWatcher* watcher = send(summary, body, timeoutMs))
        watcher->waitForFinished();  // delivers its finished signal too
}

QDBusPendingCallWatcher* DesktopNotifier::send(const QString& summary, const QString& body, int timeoutMs)
{
    if (!m_bus.isConnected()) {
        qCInfo(glimfenUpdates, "no session bus: \"%s\" not announced", qPrintable(summary));
        return nullptr;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notifyCall(summary, body), timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary](QDBusPendingCallWatcher* w) {
        // Deferred, because the watcher is still emitting this signal and its reply is read next.
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // Also true when the answer does not hold a uint; m_id then keeps its earlier value.
        if (reply.isError()) {
            qCInfo(glimfenUpdates, "notification \"%s\" not shown: %s", qPrintable(summary),
                   qPrintable(base::foreignText(reply.error().message())));
            return;
        }
        m_id = reply.value();
    });
    return watcher;
}

QDBusMessage DesktopNotifier::notifyCall(const QString& summary, const QString& body) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // With no id known, replaces_id is 0 and a new notification opens; with m_id at 7, 7 is sent
    // and that one is replaced. The actions list pairs a key with its label, and actionInvoked
    // compares the key.
    call << QStringLiteral("Glimfen Desktop")             // app_name
         << uint(m_id.value_or(0))                        // replaces_id
         << QStringLiteral("glimfen-desktop")             // app_icon
         << summary                                       // summary
         << body.toHtmlEscaped()                          // body (a markup subset on some servers)
         << QStringList{QStringLiteral("default"), QStringLiteral("Show")}
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("glimfen-desktop")}}
         << int(-1);                                      // expire_timeout: the server's choice
    return call;
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    // The signal may concern another program's notification, so the id must match as well.
    if (m_id && id == *m_id && action == QLatin1String("default") && onActivated)
        onActivated();
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    // Forgetting the id makes the next announcement send 0.
    if (m_id && id == *m_id)
        m_id.reset();
}

} // namespace glimfen
