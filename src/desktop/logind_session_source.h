#pragma once
// Whether our login session is the active one, from logind on the system bus: the
// session's Active property (another user switched in: inactive) and its LockedHint
// (the session is locked: nothing of the desktop can be seen either). Without logind,
// or when the session cannot be found, there is no restriction.
//
// Nothing here waits for logind: the session is looked up and its state read with
// asynchronous calls (the first answer applies when it comes), changes are taken from the
// PropertiesChanged signal itself, and when logind leaves the bus the restriction ends;
// when it comes back the session is looked up and read again.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "desktop/platform_sources.h"

namespace glimfen {

class LogindSessionSource : public QObject, public SessionSource {
    Q_OBJECT
public:
    explicit LogindSessionSource(const QDBusConnection& bus = QDBusConnection::systemBus());
    // The session's object path, empty while none is known.
    const QString& sessionPath() const { return m_path; }
    bool active() const override { return m_active; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    // The lookup, one step after the other: by our process, by $XDG_SESSION_ID, by the
    // user's graphical session.
    void findSession();
    void findByEnvironment(unsigned round);
    void findByUser(unsigned round);
    void useSession(const QString& path, unsigned round);
    void notFound(unsigned round);
    // Applies property values (from a signal or an answer); absent ones stay as they are.
    void take(const QVariantMap& values);
    void forget();
    void update();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QString m_path;
    unsigned m_round = 0;      // the latest lookup; answers to older ones are dropped
    bool m_sessionActive = true;
    bool m_locked = false;
    bool m_active = true;
    bool m_told = false;
};

} // namespace glimfen
