/*
 * Keeps a copy of the monitors and the lock state that the extension reports, so covered() answers
 * from memory without touching the bus. The constructor and each StateChanged signal start the
 * same asynchronous GetState, whose reply replaces the copy and then calls onChanged. The pointer
 * is not kept: each position() makes its own short blocking call.
 */
#include "desktop/gnome/gnome_shell_source.h"

#include "desktop/gnome/gnome_extension.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QScreen>

namespace glimfen {

namespace {
const char shellService[] = "org.gnome.Shell";
const char* const shellPath = gnomeShellObjectPath;
const char* const shellInterface = gnomeShellInterface;
// The pointer is asked 30 times a second on the main thread: a shell that does not
// answer at once is not waited for.
constexpr int pointerTimeoutMs = 100;

QDBusMessage shellCall(const char* method)
{
    return QDBusMessage::createMethodCall(QLatin1String(shellService), QLatin1String(shellPath),
                                          QLatin1String(shellInterface), QLatin1String(method));
}

// The reads must follow the order on the wire: an array of structures, each with four integers and
// then a boolean.
std::vector<ShellMonitor> readMonitors(const QDBusArgument& arg)
{
    std::vector<ShellMonitor> out;
    arg.beginArray();
    while (!arg.atEnd()) {
        int x = 0, y = 0, w = 0, h = 0;
        bool covered = false;
        arg.beginStructure();
        arg >> x >> y >> w >> h >> covered;
        arg.endStructure();
        out.push_back({QRect(x, y, w, h), covered});
    }
    arg.endArray();
    return out;
}
} // namespace

// The lock wins over the monitor list. Otherwise the rectangle must match exactly: with only a
// covered 1920 x 1080 monitor at (0, 0), a screen at (1920, 0) finds no match and counts as
// uncovered.
bool shellCovers(const std::vector<ShellMonitor>& monitors, bool locked, const QRect& geometry)
{
    if (locked)
        return true;
    for (const ShellMonitor& m : monitors)
        if (m.geometry == geometry)
            return m.covered;
    return false;
}

GnomeShellSource::GnomeShellSource(const QDBusConnection& bus) : m_bus(bus)
{
    // Connected before the first read, so a change that comes while that read is under way starts
    // another one.
    m_bus.connect(QLatin1String(shellService), QLatin1String(shellPath), QLatin1String(shellInterface),
                  QStringLiteral("StateChanged"), this, SLOT(stateChanged()));
    stateChanged();
}

void GnomeShellSource::stateChanged()
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(shellCall("GetState")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is the sender of this signal, so it is deleted later from the event loop,
        // not here.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // A bad reply leaves the last known monitors and lock state in place, and onChanged is not
        // called.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            qInfo("glimfen-desktop: the GNOME Shell extension does not answer: covered screens are not followed");
            return;
        }
        // Both members are replaced before onChanged runs, so a callback that asks covered() sees
        // the new state.
        m_monitors = readMonitors(reply.arguments().at(0).value<QDBusArgument>());
        m_locked = reply.arguments().at(1).toBool();
        if (onChanged)
            onChanged();
    });
}

bool GnomeShellSource::covered(const QRect& geometry)
{
    return shellCovers(m_monitors, m_locked, geometry);
}

// Without a usable reply p stays (0, 0) in Qt's coordinates. On a 1920 x 1080 primary screen at
// (0, 0) that becomes (0.5, 1079.5), and a pointer at (100, 50) becomes (100.5, 1029.5).
GlobalPoint GnomeShellSource::position()
{
    QPoint p;
    const QDBusMessage reply = m_bus.call(shellCall("GetPointer"), QDBus::Block, pointerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        p = QPoint(reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt());
    QScreen* primary = QGuiApplication::primaryScreen();
    return GlobalSpace(primary ? primary->geometry() : QRect()).pointer(p);
}

} // namespace glimfen
