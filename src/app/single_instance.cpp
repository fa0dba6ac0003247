#include "app/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace glimfen {

namespace {
QString folder()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    return dir;
}

QString baseName()
{
    // One per user and display: ":1.0" and "host:1" become "1.0" and "host-1".
    QString display = qEnvironmentVariable("DISPLAY", QStringLiteral("none"));
    for (QChar& ch : display)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('.'))
            ch = QLatin1Char('-');
    return QStringLiteral("glimfen-desktop-%1-%2").arg(::getuid()).arg(display);
}

const char* word(SingleInstance::Request r)
{
    switch (r) {
    case SingleInstance::Request::panel:
        return "panel\n";
    case SingleInstance::Request::strips:
        return "strips\n";
    case SingleInstance::Request::open:
        break;
    }
    return "open\n";
}
} // namespace

SingleInstance::SingleInstance()
    : m_lockPath(folder() + QLatin1Char('/') + baseName() + QStringLiteral(".lock")),
      m_socketPath(folder() + QLatin1Char('/') + baseName() + QStringLiteral(".socket")),
      m_lock(m_lockPath)
{
    m_lock.setStaleLockTime(0);  // a lock whose process is gone is stale at once
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::acquire()
{
    if (!m_lock.tryLock(0))
        return false;
    // The lock is ours: whatever stands at the socket path is left over from a process
    // that died.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qWarning("glimfen-desktop: cannot listen for later starts at %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server->errorString()));
        return true;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] {
                while (s->canReadLine()) {
                    const QByteArray line = s->readLine(64).trimmed();
                    Request r;
                    if (line == "open")
                        r = Request::open;
                    else if (line == "panel")
                        r = Request::panel;
                    else if (line == "strips")
                        r = Request::strips;
                    else
                        continue;  // anything else is ignored
                    if (onRequest)
                        onRequest(r);
                }
                // A peer that sends more than a few words without a line end is cut off.
                if (s->bytesAvailable() > 64)
                    s->abort();
            });
        }
    });
    return true;
}

bool SingleInstance::tell(Request request)
{
    QLocalSocket s;
    s.connectToServer(m_socketPath);
    if (!s.waitForConnected(2000))
        return false;
    s.write(word(request));
    const bool ok = s.waitForBytesWritten(2000);
    s.disconnectFromServer();
    return ok;
}

} // namespace glimfen
