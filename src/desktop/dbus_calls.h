#pragma once
// Asynchronous D-Bus calls for the sources: nothing on the main thread waits for a
// service. The answer (a reply or an error) is handed to a function on the main thread
// when it comes, unless `context` is gone by then.

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace glimfen {

// Calls and hands the answer on; a service that does not answer within timeoutMs gives
// an error answer.
inline void callThen(QDBusConnection bus, const QDBusMessage& call, QObject* context,
                     std::function<void(const QDBusMessage&)> then, int timeoutMs = 5000)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         then(watcher->reply());
                     });
}

// org.freedesktop.DBus.Properties.Get of one property.
inline QDBusMessage propertyGet(const QString& service, const QString& path, const QString& interface,
                                const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    return call;
}

// The value in the answer to a Get; invalid for an error.
inline QVariant propertyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace glimfen
