/*
 * Decides from the environment and the installed files whether Plasma can use the wallpaper
 * plugin, and passes the plugin's status between two processes through a small file. Writer,
 * remover and reader all take the path from plasmaWallpaperStatusFile(), and an empty path turns
 * each of them into a no-op.
 */
#include "desktop/plasma_wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "base/foreign_text.h"

namespace glimfen {

bool plasmaSession()
{
    // The variable is a colon-separated list and a whole entry must match: "KDE" or "X:KDE"
    // passes, "KDE5" does not.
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
    // Empty entries are skipped, as "/a::/b" would otherwise also search "/plasma/wallpapers/" at
    // the file system's root.
    folders += dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/plasma/wallpapers/") + QLatin1String(plasmaWallpaperPlugin) +
                              QStringLiteral("/metadata.json")))
            return true;
    return false;
}

bool plasmaPluginSession()
{
    // An unset or non-numeric version reads as 0 and fails the test; the folders are searched only
    // after both variables match.
    return plasmaSession() && qEnvironmentVariableIntValue("KDE_SESSION_VERSION") >= 6 && plasmaPluginInstalled();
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
    // The text goes to a second file that is then renamed over the real one, so a reader finds
    // either the old status or the whole new one, never a half-written line.
    const QByteArray temp = file + ".new";
    const QByteArray bytes = status.toUtf8() + '\n';
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // A short write counts as a failure: the temporary file is removed and the previous status
    // stays.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() comes first in the condition so that the descriptor is released even when the write
    // failed.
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
