/*
 * Keeps the time of the last update check and the last announced version in a small JSON file in
 * the user's state folder. load has no failure result: a file it cannot open, finds too large or
 * cannot parse gives an empty state. save writes the whole state anew through a temporary file, so
 * a reader meets either the old content or the new. If saving fails, the reason is logged and the
 * caller gets false.
 */
#include "app/update_state.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimfen {

Q_DECLARE_LOGGING_CATEGORY(glimfenUpdates)

namespace {

// The file holds two short values; anything much larger is not ours.
constexpr qint64 maxStateBytes = 64 * 1024;

// A relative HOME is passed over, since the path would then depend on the working directory. The
// user database is asked next, and the result is empty if that has no answer either.
QString home()
{
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        return QString::fromLocal8Bit(h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return QString();
}

// write may take only part of the data: if 60 of 100 bytes go out, the next round offers the other
// 40. A call interrupted by a signal is repeated.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Replaces `path` with `bytes` atomically: a unique file in the same folder, written and
// synced, renamed over the name, then the folder synced so the rename lasts. What stood at
// the name is never opened or followed. (The settings store writes the same way.)
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* why)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // The file must be in the target's folder because rename cannot cross file systems. mkostemp
    // puts the real name into this buffer, which the rename and unlink below rely on.
    QByteArray temp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The chain stops at the first failure, so errno belongs to that step; it is saved before
    // close can overwrite it. Syncing ahead of the rename keeps a crash from leaving the final
    // name on unwritten data.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes.constData(), std::size_t(bytes.size())) &&
              ::fsync(fd) == 0;
    int err = errno;
    // close can report a late write error. It counts only if nothing failed earlier, so the first
    // cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        *why = QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    // The new file is already in place, so a failure to sync the folder does not change the
    // result.
    if (const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace

QString UpdateState::folder()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return QString::fromLocal8Bit(xdg) + QStringLiteral("/glimfen-desktop");
    return home() + QStringLiteral("/.local/state/glimfen-desktop");
}

QString UpdateState::defaultPath()
{
    return folder() + QStringLiteral("/updates.json");
}

UpdateState UpdateState::load(const QString& path)
{
    UpdateState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    // The one extra byte tells a file of exactly 65536 bytes, which is accepted, from a larger
    // one, without reading the rest of it.
    const QByteArray bytes = file.read(maxStateBytes + 1);
    if (bytes.size() > maxStateBytes)
        return state;
    // Broken JSON gives an empty object, and so the default values. A bad date leaves only
    // lastCheck unset; lastAnnounced is still read.
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    const QDateTime when = QDateTime::fromString(o.value(QStringLiteral("lastCheck")).toString(), Qt::ISODateWithMs);
    if (when.isValid())
        state.lastCheck = when.toUTC();
    state.lastAnnounced = o.value(QStringLiteral("lastAnnounced")).toString();
    return state;
}

bool UpdateState::save(const QString& path) const
{
    // Unset values are left out, which load reads back as unset.
    QJsonObject o;
    if (lastCheck)
        o.insert(QStringLiteral("lastCheck"), lastCheck->toUTC().toString(Qt::ISODateWithMs));
    if (!lastAnnounced.isEmpty())
        o.insert(QStringLiteral("lastAnnounced"), lastAnnounced);
    const QString dir = QFileInfo(path).absolutePath();
    QString why;
    if (!QDir().mkpath(dir))
        why = QStringLiteral("cannot create the folder");
    else if (writeAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Indented), &why))
        return true;
    qCWarning(glimfenUpdates, "cannot write %s (%s); update-check state not saved", qPrintable(path), qPrintable(why));
    return false;
}

} // namespace glimfen
