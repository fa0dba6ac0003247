#include "desktop/plasma_wallpaper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "base/foreign_text.h"

namespace glimfen {

bool plasmaSession()
{
    const QList<QByteArray> names = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return names.contains("KDE");
}

bool plasmaPluginInstalled()
{
    QStringList folders{qEnvironmentVariable("XDG_DATA_HOME")};
    if (folders.front().isEmpty())
        folders.front() = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders += dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/plasma/wallpapers/") + QLatin1String(plasmaWallpaperPlugin) +
                              QStringLiteral("/metadata.json")))
            return true;
    return false;
}

bool plasmaPluginSession()
{
    return plasmaSession() && qEnvironmentVariableIntValue("KDE_SESSION_VERSION") >= 6 && plasmaPluginInstalled();
}

PlasmaWallpaper::PlasmaWallpaper(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void PlasmaWallpaper::call(const QString& script, std::function<void(bool ok, const QString& output)> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"),
                                                          QStringLiteral("/PlasmaShell"),
                                                          QStringLiteral("org.kde.PlasmaShell"),
                                                          QStringLiteral("evaluateScript"));
    message << script;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusPendingReply<QString> reply = *watcher;
        if (reply.isError())
            done(false, base::foreignText(reply.error().message())); // plasmashell's words
        else
            done(true, reply.value());
    });
}

void PlasmaWallpaper::refresh()
{
    const unsigned asked = ++m_asked;
    const QString script = QStringLiteral(
        "var all = desktops(); print(all.length > 0 && all.every(function (d) { "
        "return d.wallpaperPlugin == \"%1\"; }) ? \"ours\" : \"theirs\");")
                               .arg(QLatin1String(plasmaWallpaperPlugin));
    call(script, [this, asked](bool ok, const QString& output) {
        if (asked != m_asked)
            return;
        const State was = m_state;
        if (!ok)
            m_error = output;
        m_state = !ok ? State::noShell : output.trimmed() == QLatin1String("ours") ? State::ours : State::theirs;
        if (m_state != was)
            Q_EMIT changed();
    });
}

void PlasmaWallpaper::use()
{
    const QString script = QStringLiteral(
        "desktops().forEach(function (d) { d.wallpaperPlugin = \"%1\"; "
        "d.currentConfigGroup = [\"Wallpaper\", \"%1\", \"General\"]; d.reloadConfig(); });")
                               .arg(QLatin1String(plasmaWallpaperPlugin));
    call(script, [this](bool ok, const QString& output) {
        if (!ok)
            m_error = output;
        Q_EMIT used(ok);
        refresh();
    });
}

QString plasmaWallpaperStatusFile()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.startsWith(QLatin1Char('/')))
        return {};
    return runtime + QStringLiteral("/glimfen-desktop-wallpaper.status");
}

void writePlasmaWallpaperStatus(const QString& status)
{
    const QString path = plasmaWallpaperStatusFile();
    if (path.isEmpty())
        return;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray temp = file + ".new";
    const QByteArray bytes = status.toUtf8() + '\n';
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (::close(fd) == 0 && written && ::rename(temp.constData(), file.constData()) == 0)
        return;
    ::unlink(temp.constData());
}

void removePlasmaWallpaperStatus()
{
    const QString path = plasmaWallpaperStatusFile();
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

QString plasmaWallpaperStatus()
{
    const QString path = plasmaWallpaperStatusFile();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return base::foreignText(QString::fromUtf8(f.read(4096))); // plasmashell's process wrote it
}

} // namespace glimfen
