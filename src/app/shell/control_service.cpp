/*
 * Keeps one instance per session and brings other processes' requests to it. claim() takes the bus
 * name, or a lock file when there is no bus; from then on D-Bus calls land in the slots, which
 * reach the application through the on... callbacks, an unset one being skipped. The two show
 * methods pass through a timer apiece and ApplyPrefs through a queued call, so a burst shrinks to
 * a few runs and needs the event loop to finish. The free functions at the end are the calling
 * side.
 */
#include "app/shell/control_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace glimfen {

namespace {

// A folder only this user can add names to: ours, not a link, not writable by others.
bool isPrivateFolder(const QString& path)
{
    // lstat() describes a link itself, not its target, so a link to a folder fails S_ISDIR. An
    // unset variable arrives as an empty path and stops at the leading slash test.
    struct stat st {};
    return path.startsWith(QLatin1Char('/')) && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString fallbackLockPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!isPrivateFolder(dir)) {
        QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        if (!cache.startsWith(QLatin1Char('/')))
            cache = QDir::homePath() + QStringLiteral("/.cache");
        dir = cache + QStringLiteral("/glimfen-desktop");
        // The parents get the usual permissions; the last folder is made by mkdir() with 0700. Its
        // result is not needed: it fails when the folder is there already, and the check below
        // judges a new and an old folder alike.
        QDir().mkpath(cache);
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
        if (!isPrivateFolder(dir))
            return QString();
    }
    // The host too: a home folder may be shared between machines.
    QString display = QSysInfo::machineHostName() + QLatin1Char('-') +
                      qEnvironmentVariable("DISPLAY", QStringLiteral("none"));
    // A slash in the display would otherwise point into another folder. Host "box" with display
    // ":0" gives "box--0", so user 1000 gets glimfen-desktop-1000-box--0.lock.
    for (QChar& ch : display)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('.'))
            ch = QLatin1Char('-');
    return dir + QStringLiteral("/glimfen-desktop-%1-%2.lock").arg(::getuid()).arg(display);
}

namespace {

void run(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

ControlService::ControlService()
{
    for (Spaced* calls : {&m_panelCalls, &m_stripsCalls}) {
        calls->timer.setSingleShot(true);
        calls->timer.setInterval(showSpacingMs);
    }
    // The callback is looked up when the timer ends, so one assigned after construction is still
    // found.
    connect(&m_panelCalls.timer, &QTimer::timeout, this, [this] { spacingEnded(m_panelCalls, onShowPanel); });
    connect(&m_stripsCalls.timer, &QTimer::timeout, this, [this] { spacingEnded(m_stripsCalls, onShowStrips); });
}

ControlService::~ControlService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.unregisterObject(QString::fromLatin1(objectPath));
        bus.unregisterService(QString::fromLatin1(serviceName));
    }
}

ControlService::Claim ControlService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString path = fallbackLockPath();
        if (path.isEmpty()) {
            qWarning("glimfen-desktop: no private folder for the lock file: a second instance is not kept out");
            return Claim::noBusLock;
        }
        // Kept as a member because QLockFile unlocks when destroyed: the lock lasts as long as
        // this object.
        m_lock = std::make_unique<QLockFile>(path);
        m_lock->setStaleLockTime(0); // a lock whose process is gone is stale at once
        return m_lock->tryLock(0) ? Claim::noBusLock : Claim::running;
    }
    // The object first, so that whoever sees the name can call it at once.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return Claim::running;
    if (!bus.registerService(QString::fromLatin1(serviceName))) {
        // Frees the path so that a second claim() on this object, which runDesktop() makes after
        // asking the other instance to quit, can register it again.
        bus.unregisterObject(QString::fromLatin1(objectPath));
        return Claim::running;
    }
    return Claim::claimed;
}

void ControlService::spaced(Spaced& calls, const std::function<void()>& f)
{
    // Calls at 0, 100 and 200 ms run at 0 and 250 ms. One at 300 ms then waits until 500 ms,
    // because the run at 250 started the timer again.
    if (calls.timer.isActive()) {
        calls.waiting = true;
        return;
    }
    run(f);
    calls.timer.start();
}

void ControlService::spacingEnded(Spaced& calls, const std::function<void()>& f)
{
    // Nothing came in meanwhile: the timer stays stopped and the next call runs at once.
    if (!calls.waiting)
        return;
    calls.waiting = false;
    run(f);
    calls.timer.start();
}

void ControlService::ShowPanel() { spaced(m_panelCalls, onShowPanel); }
void ControlService::ShowStrips() { spaced(m_stripsCalls, onShowStrips); }

void ControlService::ApplyPrefs()
{
    // The calls that come before the queued one runs are applied with it.
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    // Queued, so the slot returns first: a caller's reply means the request arrived, not that the
    // settings are applied yet. With this object as the context, the call is dropped if the object
    // is destroyed before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the callback, so a call that arrives while it runs queues another
            // pass instead of being lost.
            m_applyQueued = false;
            run(onApplyPrefs);
        },
        Qt::QueuedConnection);
}

void ControlService::Quit() { run(onQuit); }

bool instanceRunning()
{
    // A failed query gives the reply's default value, false, and so counts as no instance.
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(ControlService::serviceName)).value();
}

bool callRunningInstance(const char* method, QString* why, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why)
            *why = QStringLiteral("no session bus");
        return false;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(ControlService::serviceName), QString::fromLatin1(ControlService::objectPath),
        QString::fromLatin1(ControlService::interfaceName), QString::fromLatin1(method));
    // Blocks this thread for up to timeoutMs. A timeout comes back as an error message too, so its
    // text reaches `why` like any other failure.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (why)
        *why = reply.errorMessage();
    return false;
}

} // namespace glimfen
