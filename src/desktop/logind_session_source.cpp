#include "desktop/logind_session_source.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDebug>

namespace glimfen {

namespace {
const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QVariant getProperty(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(logind, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().variant() : QVariant();
}
} // namespace

LogindSessionSource::LogindSessionSource(const QDBusConnection& bus) : m_bus(bus)
{
    if (m_bus.isConnected())
        m_path = findSession();
    if (m_path.isEmpty()) {
        qInfo("glimfen-desktop: no logind session found: session switches are not followed");
        return;
    }
    m_bus.connect(logind, m_path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    read();
}

QString LogindSessionSource::findSession()
{
    // The session this process runs in; else the one named by the environment; else the
    // user's graphical session (a program started by the user's service manager is in
    // no session of its own).
    QDBusMessage byPid = QDBusMessage::createMethodCall(logind, managerPath, managerInterface,
                                                        QStringLiteral("GetSessionByPID"));
    byPid << quint32(::getpid());
    QDBusReply<QDBusObjectPath> reply = m_bus.call(byPid, QDBus::Block, 2000);
    if (reply.isValid())
        return reply.value().path();

    const QByteArray id = qgetenv("XDG_SESSION_ID");
    if (!id.isEmpty()) {
        QDBusMessage byId =
            QDBusMessage::createMethodCall(logind, managerPath, managerInterface, QStringLiteral("GetSession"));
        byId << QString::fromUtf8(id);
        reply = m_bus.call(byId, QDBus::Block, 2000);
        if (reply.isValid())
            return reply.value().path();
    }

    QDBusMessage user = QDBusMessage::createMethodCall(logind, managerPath, managerInterface, QStringLiteral("GetUser"));
    user << quint32(::getuid());
    reply = m_bus.call(user, QDBus::Block, 2000);
    if (reply.isValid()) {
        // Display: (so) the user's graphical session.
        const QVariant display = getProperty(m_bus, reply.value().path(), QStringLiteral("org.freedesktop.login1.User"),
                                          QStringLiteral("Display"));
        if (display.canConvert<QDBusArgument>()) {
            QString sessionId;
            QDBusObjectPath path;
            const QDBusArgument arg = display.value<QDBusArgument>();
            arg.beginStructure();
            arg >> sessionId >> path;
            arg.endStructure();
            if (!sessionId.isEmpty() && path.path() != QLatin1String("/"))
                return path.path();
        }
    }
    return {};
}

void LogindSessionSource::read()
{
    const QVariant active = getProperty(m_bus, m_path, sessionInterface, QStringLiteral("Active"));
    const QVariant locked = getProperty(m_bus, m_path, sessionInterface, QStringLiteral("LockedHint"));
    const bool nowActive = (!active.isValid() || active.toBool()) && !(locked.isValid() && locked.toBool());
    if (nowActive == m_active)
        return;
    m_active = nowActive;
    if (m_active) {
        if (onBecomeActive)
            onBecomeActive();
    } else if (onResignActive) {
        onResignActive();
    }
}

void LogindSessionSource::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated)
{
    if (interface != sessionInterface)
        return;
    for (const char* name : {"Active", "LockedHint"}) {
        if (changed.contains(QLatin1String(name)) || invalidated.contains(QLatin1String(name))) {
            read();
            return;
        }
    }
}

} // namespace glimfen
