#include "app/shell/control_service.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>

namespace glimfen {

namespace {

// The fallback lock without a session bus: one per user and display.
QString lockPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    QString display = qEnvironmentVariable("DISPLAY", QStringLiteral("none"));
    for (QChar& ch : display)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('.'))
            ch = QLatin1Char('-');
    return dir + QStringLiteral("/glimfen-desktop-%1-%2.lock").arg(::getuid()).arg(display);
}

void run(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

ControlService::ControlService() = default;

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
        m_lock = std::make_unique<QLockFile>(lockPath());
        m_lock->setStaleLockTime(0); // a lock whose process is gone is stale at once
        return m_lock->tryLock(0) ? Claim::noBusLock : Claim::running;
    }
    // The object first, so that whoever sees the name can call it at once.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return Claim::running;
    if (!bus.registerService(QString::fromLatin1(serviceName))) {
        bus.unregisterObject(QString::fromLatin1(objectPath));
        return Claim::running;
    }
    return Claim::claimed;
}

void ControlService::ShowPanel() { run(onShowPanel); }
void ControlService::ShowStrips() { run(onShowStrips); }
void ControlService::ApplyPrefs() { run(onApplyPrefs); }
void ControlService::Quit() { run(onQuit); }

bool instanceRunning()
{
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
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (why)
        *why = reply.errorMessage();
    return false;
}

} // namespace glimfen
