/*
 * Reduces the login session to one flag, m_active (active and not locked), and fires a callback
 * only when that flag flips. A chain of asynchronous lookups ends in useSession(), which
 * subscribes to the session's property changes and reads its current values, or in notFound().
 * Each lookup step carries the round it was started in; findSession() and forget() raise m_round,
 * so late answers from an earlier round have no effect. Property values from answers and signals
 * alike go through take() and then update().
 */
#include "desktop/logind_session_source.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDebug>

#include "desktop/dbus_calls.h"

namespace glimfen {

namespace {
const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeName = QStringLiteral("Active");
const QString lockedName = QStringLiteral("LockedHint");

QDBusMessage managerCall(const QString& method) { return QDBusMessage::createMethodCall(logind, managerPath, managerInterface, method); }

// The object path in an answer, empty for an error.
QString pathIn(const QDBusMessage& reply)
{
    // An error and an answer without arguments both give an empty path, which the lookup steps
    // take as the cue to try the next way.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}
} // namespace

LogindSessionSource::LogindSessionSource(const QDBusConnection& bus) : m_bus(bus)
{
    // Returning here leaves the members at their defaults, so active() stays true for good.
    if (!m_bus.isConnected()) {
        qInfo("glimfen-desktop: no system bus: session switches are not followed");
        return;
    }
    m_watcher.setConnection(m_bus);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher.addWatchedService(logind);
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // The old state is cleared before the new lookup begins. The first lookup is round
                // 1; logind leaving makes it 2, and its return makes it 3 here and 4 in
                // findSession(), so an answer still carrying 1 is dropped.
                forget();
                if (!newOwner.isEmpty())
                    findSession();
            });
    findSession();
}

void LogindSessionSource::findSession()
{
    const unsigned round = ++m_round;
    // The session this process runs in; else the one named by the environment; else the
    // user's graphical session (a program started by the user's service manager is in
    // no session of its own).
    QDBusMessage byPid = managerCall(QStringLiteral("GetSessionByPID"));
    // logind's method takes an unsigned 32-bit argument, and the cast gives the message that D-Bus
    // type; a plain int would not match the signature.
    byPid << quint32(::getpid());
    callThen(m_bus, byPid, this, [this, round](const QDBusMessage& reply) {
        if (const QString path = pathIn(reply); !path.isEmpty())
            useSession(path, round);
        else
            findByEnvironment(round);
    });
}

void LogindSessionSource::findByEnvironment(unsigned round)
{
    // The answer handlers pass their round on without looking at it, so each following step checks
    // it on entry.
    if (round != m_round)
        return;
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    if (id.isEmpty()) {
        findByUser(round);
        return;
    }
    QDBusMessage byId = managerCall(QStringLiteral("GetSession"));
    byId << QString::fromUtf8(id);
    callThen(m_bus, byId, this, [this, round](const QDBusMessage& reply) {
        if (const QString path = pathIn(reply); !path.isEmpty())
            useSession(path, round);
        else
            findByUser(round);
    });
}

void LogindSessionSource::findByUser(unsigned round)
{
    if (round != m_round)
        return;
    QDBusMessage user = managerCall(QStringLiteral("GetUser"));
    user << quint32(::getuid());
    callThen(m_bus, user, this, [this, round](const QDBusMessage& reply) {
        const QString userPath = pathIn(reply);
        if (userPath.isEmpty()) {
            notFound(round);
            return;
        }
        // Display: (so) the user's graphical session.
        const QDBusMessage get = propertyGet(logind, userPath, QStringLiteral("org.freedesktop.login1.User"),
                                             QStringLiteral("Display"));
        callThen(m_bus, get, this, [this, round](const QDBusMessage& answer) {
            const QVariant display = propertyValue(answer);
            // The structure arrives still packed in a QDBusArgument and has to be unpacked by
            // hand, id first and then path.
            if (display.canConvert<QDBusArgument>()) {
                QString sessionId;
                QDBusObjectPath path;
                const QDBusArgument arg = display.value<QDBusArgument>();
                arg.beginStructure();
                arg >> sessionId >> path;
                arg.endStructure();
                // An empty id or the path "/" means that the user has no graphical session.
                if (!sessionId.isEmpty() && path.path() != QLatin1String("/")) {
                    useSession(path.path(), round);
                    return;
                }
            }
            notFound(round);
        });
    });
}

void LogindSessionSource::notFound(unsigned round)
{
    if (round != m_round)
        return;
    // Each return of logind can end here again, so m_told limits the message to once per object.
    if (!m_told)
        qInfo("glimfen-desktop: no logind session found: session switches are not followed");
    m_told = true;
}

void LogindSessionSource::useSession(const QString& path, unsigned round)
{
    if (round != m_round)
        return;
    // When logind comes back with the same path, the existing subscription is kept and only the
    // values are read again. A different path drops the old subscription first, so two sessions
    // never feed the same slot.
    if (path != m_path) {
        if (!m_path.isEmpty())
            m_bus.disconnect(logind, m_path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_path = path;
        m_bus.connect(logind, m_path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
    // The values are read after subscribing, so a change made in between still arrives as a
    // signal.
    QDBusMessage getAll = QDBusMessage::createMethodCall(logind, m_path, propertiesInterface, QStringLiteral("GetAll"));
    getAll << sessionInterface;
    callThen(m_bus, getAll, this, [this, round](const QDBusMessage& reply) {
        if (round != m_round || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        take(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    });
}

void LogindSessionSource::forget()
{
    // Gone (or restarted): no restriction until the session is read again; answers to
    // questions asked of the old logind are dropped.
    ++m_round;
    // m_path is kept, because useSession() needs it to tell whether a subscription exists and for
    // which object.
    m_sessionActive = true;
    m_locked = false;
    update();
}

void LogindSessionSource::take(const QVariantMap& values)
{
    // Both values are stored before update() runs, so a message that changes the two together
    // causes at most one callback.
    if (const auto it = values.constFind(activeName); it != values.constEnd())
        m_sessionActive = it->toBool();
    if (const auto it = values.constFind(lockedName); it != values.constEnd())
        m_locked = it->toBool();
    update();
}

void LogindSessionSource::update()
{
    // With Active true and LockedHint true the result is false, so locking alone resigns;
    // unlocking makes it true again only if the session is still active.
    const bool nowActive = m_sessionActive && !m_locked;
    if (nowActive == m_active)
        return;
    // The new value is stored before the callback, so active() already gives it when asked from
    // inside.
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
    // The signal is subscribed to by object path, and one object can announce changes for several
    // interfaces.
    if (interface != sessionInterface)
        return;
    take(changed);
    // A property announced without its value is asked for.
    for (const QString& name : {activeName, lockedName}) {
        if (!invalidated.contains(name))
            continue;
        const unsigned round = m_round;
        callThen(m_bus, propertyGet(logind, m_path, sessionInterface, name), this,
                 [this, round, name](const QDBusMessage& reply) {
                     const QVariant value = propertyValue(reply);
                     // A failed read keeps the last known value instead of falling back to a
                     // default.
                     if (round == m_round && value.isValid())
                         take({{name, value}});
                 });
    }
}

} // namespace glimfen
