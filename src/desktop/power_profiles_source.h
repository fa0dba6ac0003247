#pragma once
// The power-saver profile of power-profiles-daemon on the system bus
// (net.hadess.PowerProfiles, or org.freedesktop.UPower.PowerProfiles on newer systems).
// Without the daemon there is no restriction. Its profile is asked for without waiting
// (the answer applies when it comes), again whenever the daemon appears on the bus or is
// restarted; while it is gone, there is no restriction.

#include <array>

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
    // What is known of each of the daemon's names (in the order they are preferred).
    struct Name {
        bool present = false;
        bool saver = false;
        unsigned asked = 0;  // the latest question; older answers are dropped
    };
    void read(std::size_t index);
    void ownerChanged(const QString& service, const QString& newOwner);
    void update();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    std::array<Name, 2> m_names;
    bool m_saver = false;
    int m_firstAnswers = 0;  // answers to the questions asked at start
    bool m_told = false;
};

} // namespace glimfen
