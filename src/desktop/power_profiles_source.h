#pragma once
// The power-saver profile of power-profiles-daemon on the system bus
// (net.hadess.PowerProfiles, or org.freedesktop.UPower.PowerProfiles on newer systems).
// Without the daemon there is no restriction; it is picked up when it appears later.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "desktop/platform_sources.h"

namespace glimfen {

class PowerProfilesSource : public QObject, public PowerSource {
    Q_OBJECT
public:
    explicit PowerProfilesSource(const QDBusConnection& bus = QDBusConnection::systemBus());
    bool powerSaver() override { return m_saver; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void find();
    void read();
    void set(bool saver);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QString m_service;  // the one in use, empty when none
    QString m_path;
    bool m_saver = false;
    bool m_told = false;
};

} // namespace glimfen
