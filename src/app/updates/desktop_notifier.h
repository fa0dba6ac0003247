#pragma once
// Announcements as desktop notifications: org.freedesktop.Notifications on the session
// bus, Notify with a "default" action, so clicking the notification (or its one action)
// calls onActivated. Every call is asynchronous. Without a session bus or a notification
// service an announcement is dropped with one log line.

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

class QDBusPendingCallWatcher;

#include "app/updates/checks/updates.h"

namespace glimfen {

class DesktopNotifier : public QObject, public UpdateNotifier {
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& sessionBus, QObject* parent = nullptr);
    // `body` is plain text (it is escaped for the notification's markup).
    void announce(const QString& summary, const QString& body) override;
    // The same, waiting up to timeoutMs for the service's answer: for a program about to
    // exit, whose event loop would not carry the call.
    void announceAndWait(const QString& summary, const QString& body, int timeoutMs);

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    // The call, sent; the watcher of its answer (none without a bus).
    QDBusPendingCallWatcher* send(const QString& summary, const QString& body, int timeoutMs);
    QDBusMessage notifyCall(const QString& summary, const QString& body) const;

    QDBusConnection m_bus;
    std::optional<uint> m_id;  // the shown announcement, once the service has named it
};

} // namespace glimfen
