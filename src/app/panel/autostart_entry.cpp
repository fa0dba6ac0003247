#include "app/panel/autostart_entry.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/bounded_read.h"

namespace glimfen {

namespace {

// Desktop entry files are small; this one is a few hundred bytes.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.startsWith(QLatin1Char('/')))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// The value of `key` in the [Desktop Entry] group, or a null string.
QString entryValue(const QString& text, const QString& key)
{
    bool inMain = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

} // namespace

AutostartEntry::AutostartEntry(QString program, QString path) : m_program(std::move(program)), m_path(std::move(path))
{
}

QString AutostartEntry::defaultPath()
{
    return configHome() + QStringLiteral("/autostart/glimfen-desktop.desktop");
}

bool AutostartEntry::enabled() const
{
    const base::BoundedRead r = base::readBounded(QFile::encodeName(m_path).toStdString(), kMaxEntryBytes);
    if (r.status != base::BoundedRead::Status::ok)
        return false;
    const QString text = QString::fromUtf8(r.bytes.data(), qsizetype(r.bytes.size()));
    if (entryValue(text, QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")).compare(QLatin1String("false"),
                                                                             Qt::CaseInsensitive) == 0)
        return false;
    return true;
}

QString AutostartEntry::execLine(const QString& program)
{
    // The value is read twice: first as a string of the key file (\s, \n, \t and \r stand
    // for a space and the control characters, a doubled backslash for one), then split into
    // arguments, where an argument with reserved characters is quoted and, inside the
    // quotes, ", `, $ and \ are escaped with a backslash. So every backslash of the
    // quoting is written doubled: a backslash in the path becomes four. A literal % is
    // written %%. A line break cannot be written at all: the result is empty.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')))
        return QString();
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    QString p = program;
    p.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = false;
    for (QChar c : p)
        quote = quote || reserved.contains(c);
    QString out = quote ? QStringLiteral("\"") : QString();
    for (QChar c : p) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QStringLiteral("\\\\");
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return quote ? out + QLatin1Char('"') : out;
}

QString AutostartEntry::programOf(const QString& exec)
{
    // The key file's escapes first, then the quoting of the arguments.
    QString value;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c != QLatin1Char('\\') || i + 1 == exec.size()) {
            value += c;
            continue;
        }
        const QChar e = exec[++i];
        value += e == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                 : e == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                 : e == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                 : e == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                         : e;
    }
    QString out;
    bool inQuotes = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (inQuotes && c == QLatin1Char('\\') && i + 1 < value.size()) {
            out += value[++i];
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c.isSpace()) {
            break;
        } else {
            out += c;
        }
    }
    out.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return out;
}

bool AutostartEntry::enable(QString* why)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    const QString exec = execLine(m_program);
    if (exec.isEmpty()) {
        *why = QStringLiteral("the program's path holds a line break, which a login entry cannot name");
        return false;
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Glimfen Desktop\n"
                             "Comment=Animated desktop background\n"
                             "Exec=%1\n"
                             "Icon=glimfen-desktop\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    const QByteArray bytes = text.toUtf8();
    const base::AtomicWrite w = base::writeAtomically(QFile::encodeName(m_path).toStdString(),
                                                      std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                      0644);
    if (!w) {
        *why = QString::fromLocal8Bit(std::strerror(w.error));
        return false;
    }
    return true;
}

bool AutostartEntry::disable(QString* why)
{
    const QByteArray p = QFile::encodeName(m_path);
    if (::unlink(p.constData()) == 0 || errno == ENOENT)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace glimfen
