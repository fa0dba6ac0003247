#include "desktop/power_profiles_source.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDebug>

namespace glimfen {

namespace {
struct Daemon {
    const char* service;
    const char* path;
};
// Newer daemons own both names; the first one present is used.
const Daemon daemons[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

PowerProfilesSource::PowerProfilesSource(const QDBusConnection& bus) : m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qInfo("glimfen-desktop: no system bus: the power-saver profile is not followed");
        return;
    }
    m_watcher.setConnection(m_bus);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    for (const Daemon& d : daemons)
        m_watcher.addWatchedService(QString::fromLatin1(d.service));
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { find(); });
    find();
}

void PowerProfilesSource::find()
{
    QString service, path;
    for (const Daemon& d : daemons) {
        if (m_bus.interface()->isServiceRegistered(QString::fromLatin1(d.service))) {
            service = QString::fromLatin1(d.service);
            path = QString::fromLatin1(d.path);
            break;
        }
    }
    if (service != m_service) {
        if (!m_service.isEmpty())
            m_bus.disconnect(m_service, m_path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_service = service;
        m_path = path;
        if (!m_service.isEmpty())
            m_bus.connect(m_service, m_path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                          SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
    if (m_service.isEmpty()) {
        if (!m_told)
            qInfo("glimfen-desktop: no power-profiles-daemon: the power-saver profile is not followed");
        m_told = true;
        set(false);
        return;
    }
    read();
}

void PowerProfilesSource::read()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, propertiesInterface, QStringLiteral("Get"));
    call << m_service << QStringLiteral("ActiveProfile");
    const QDBusReply<QDBusVariant> reply = m_bus.call(call, QDBus::Block, 2000);
    set(reply.isValid() && reply.value().variant().toString() == QLatin1String("power-saver"));
}

void PowerProfilesSource::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated)
{
    if (interface != m_service)
        return;
    if (changed.contains(QStringLiteral("ActiveProfile")))
        set(changed.value(QStringLiteral("ActiveProfile")).toString() == QLatin1String("power-saver"));
    else if (invalidated.contains(QStringLiteral("ActiveProfile")))
        read();
}

void PowerProfilesSource::set(bool saver)
{
    if (saver == m_saver)
        return;
    m_saver = saver;
    if (onChanged)
        onChanged();
}

} // namespace glimfen
