#include "desktop/plasma_wallpaper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

#include "base/foreign_text.h"
#include "desktop/global_space.h"
#include "desktop/screen_identity.h"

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

namespace {

class QtScreens final : public ScreenSource {
public:
    QtScreens()
    {
        auto changed = [this] {
            if (onChanged)
                onChanged();
        };
        QObject::connect(qApp, &QGuiApplication::screenAdded, &m_context, changed);
        QObject::connect(qApp, &QGuiApplication::screenRemoved, &m_context, changed);
    }
    std::vector<ScreenInfo> screens() override
    {
        std::vector<ScreenInfo> out;
        const QScreen* primary = QGuiApplication::primaryScreen();
        const GlobalSpace space(primary ? primary->geometry() : QRect());
        std::uint32_t id = 0;
        for (QScreen* screen : QGuiApplication::screens()) {
            ScreenInfo s;
            s.displayID = ++id;
            s.stableID = stableID(*screen, s.displayID);
            s.geometry = screen->geometry();
            s.frame = space.frame(s.geometry);
            s.backingScale = screen->devicePixelRatio();
            s.screen = screen;
            if (screen == primary)
                out.insert(out.begin(), s);
            else
                out.push_back(s);
        }
        return out;
    }

private:
    QObject m_context;
};

// A window that is never shown: plasmashell draws this screen.
class HiddenHost final : public WindowHost {
public:
    explicit HiddenHost(const QRect& geometry) : m_geometry(geometry) {}
    void place(const QRect& geometry) override { m_geometry = geometry; }
    QRect geometry() const override { return m_geometry; }
    bool isVisible() const override { return true; }
    void orderFront() override {}
    void close() override {}
    bool isExposed() const override { return false; }

private:
    QRect m_geometry;
};

} // namespace

DesktopPlatform makePlasmaPlatform()
{
    DesktopPlatform p;
    p.screens = std::make_unique<QtScreens>();
    p.makeHost = [](const ScreenInfo& s) -> std::unique_ptr<WindowHost> { return std::make_unique<HiddenHost>(s.geometry); };
    p.nativeAvailable = [] { return false; };
    p.makePage = [](WindowHost&) { return std::unique_ptr<WebPage>(); };
    p.drawnBy = QStringLiteral("Drawn by Plasma\u2019s wallpaper plugin");
    return p;
}

} // namespace glimfen
