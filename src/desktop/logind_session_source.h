#pragma once
// Whether our login session is the active one, from logind on the system bus: the
// session's Active property (another user switched in: inactive) and its LockedHint
// (the session is locked: nothing of the desktop can be seen either). Without logind,
// or when the session cannot be found, there is no restriction.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "desktop/platform_sources.h"

namespace glimfen {

class LogindSessionSource : public QObject, public SessionSource {
    Q_OBJECT
public:
    explicit LogindSessionSource(const QDBusConnection& bus = QDBusConnection::systemBus());
    // The session's object path, empty when none was found.
    const QString& sessionPath() const { return m_path; }
    bool active() const override { return m_active; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QString findSession();
    void read();

    QDBusConnection m_bus;
    QString m_path;
    bool m_active = true;
};

} // namespace glimfen
