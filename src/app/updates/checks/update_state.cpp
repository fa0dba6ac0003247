/*
 * Finds, reads and writes the small JSON record of the update checks. load() starts from an empty
 * state and fills in what parses, so its callers get a usable value rather than an error. save()
 * writes the set fields through the local writeAtomically(). Nothing is cached between calls,
 * which lets a scheduled check see what another instance saved.
 */
#include "app/updates/checks/update_state.h"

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

#include "app/updates/update_feed.h"
#include "base/atomic_file.h"
#include "base/bounded_read.h"

namespace glimfen {

namespace {

// The file holds two short values; anything much larger is not ours.
constexpr qint64 maxStateBytes = 64 * 1024;

QString home()
{
    // A relative HOME is passed over, since it would tie the state file to the working directory.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        return QString::fromLocal8Bit(h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return QString();
}

// Replaces `path` with `bytes` atomically (see base/atomic_file.h); what stood at the
// name is never opened or followed.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* why)
{
    // The temporary name begins with the target's own, as in updates.json.tmp- for updates.json.
    const base::AtomicWrite w =
        base::writeAtomically(QFile::encodeName(path).toStdString(),
                              std::string_view(bytes.constData(), std::size_t(bytes.size())), 0600,
                              QFile::encodeName(QFileInfo(path).fileName()).toStdString() + ".tmp-");
    if (!w)
        *why = QString::fromLocal8Bit(std::strerror(w.error));
    return bool(w);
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
    const base::BoundedRead read = base::readBounded(QFile::encodeName(path).toStdString(), maxStateBytes);
    if (read.status != base::BoundedRead::Status::ok)
        return state;
    // Broken JSON or a top-level array gives an empty object here, so both fields simply read as
    // absent.
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(read.bytes)).object();
    const QDateTime when = QDateTime::fromString(o.value(QStringLiteral("lastCheck")).toString(), Qt::ISODateWithMs);
    // A bad date leaves only lastCheck unset. A time with an offset is normalised:
    // 12:00:00.000+02:00 becomes 10:00 UTC.
    if (when.isValid())
        state.lastCheck = when.toUTC();
    state.lastAnnounced = o.value(QStringLiteral("lastAnnounced")).toString();
    return state;
}

bool UpdateState::save(const QString& path) const
{
    QJsonObject o;
    // Unset fields are left out, and load() turns a missing key back into the same unset value.
    if (lastCheck)
        o.insert(QStringLiteral("lastCheck"), lastCheck->toUTC().toString(Qt::ISODateWithMs));
    if (!lastAnnounced.isEmpty())
        o.insert(QStringLiteral("lastAnnounced"), lastAnnounced);
    const QString dir = QFileInfo(path).absolutePath();
    QString why;
    // mkpath also succeeds when the folder already exists. Either failure sets why and falls
    // through to the one warning.
    if (!QDir().mkpath(dir))
        why = QStringLiteral("cannot create the folder");
    else if (writeAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Indented), &why))
        return true;
    qCWarning(glimfenUpdates, "cannot write %s (%s); update-check state not saved", qPrintable(path), qPrintable(why));
    return false;
}

} // namespace glimfen
