#pragma once
// KDE Plasma draws its desktop (wallpaper, icons, widgets) in a window of plasmashell's
// that covers anything put below it; there the styles are drawn by our wallpaper plugin
// (com.glimfen.desktop, src/plasma/) inside plasmashell. These tell whether the session
// is Plasma's and whether the plugin is a desktop's wallpaper, and choose it through
// plasmashell's scripting interface (org.kde.PlasmaShell.evaluateScript).

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace glimfen {

inline constexpr const char* plasmaWallpaperPlugin = "com.glimfen.desktop";

// XDG_CURRENT_DESKTOP names KDE.
bool plasmaSession();
// Plasma 6 (KDE_SESSION_VERSION) with our wallpaper plugin installed where it looks
// (plasma/wallpapers/com.glimfen.desktop in the XDG data folders): there the plugin draws
// and the program makes no desktop windows of its own. Plasma 5 cannot load the plugin.
bool plasmaPluginSession();
bool plasmaPluginInstalled();

// What plasmashell shows on its desktops, asked of plasmashell itself (its scripting
// interface), never read from its layout file, which it writes some seconds after a
// change. Every call is asynchronous: the program's event loop never waits for plasmashell.
class PlasmaWallpaper final : public QObject {
    Q_OBJECT
public:
    enum class State {
        asking,  // no answer yet
        ours,    // every desktop shows our plugin
        theirs,  // a desktop shows another wallpaper
        noShell, // plasmashell did not answer (not running, or refused scripting)
    };

    explicit PlasmaWallpaper(const QDBusConnection& bus, QObject* parent = nullptr);

    State state() const { return m_state; }
    // plasmashell's error, plain text, when the state is noShell or the last use() failed.
    const QString& error() const { return m_error; }
    // Asks plasmashell again which plugin its desktops use.
    void refresh();
    // Makes the plugin every desktop's wallpaper, then asks again; used() tells the result.
    void use();

Q_SIGNALS:
    void changed();
    void used(bool ok);

private:
    void call(const QString& script, std::function<void(bool ok, const QString& output)> done);

    QDBusConnection m_bus;
    State m_state = State::asking;
    QString m_error;
    unsigned m_asked = 0; // answers to older questions are dropped
};

// The plugin's status, for the program's panel: one line in
// $XDG_RUNTIME_DIR/glimfen-desktop-wallpaper.status, "running" while it can draw, else
// why it cannot and what to do; no file while no plugin runs. Empty path (and nothing
// written) without an absolute XDG_RUNTIME_DIR. Writing is bounded (a few bytes on the
// runtime folder's tmpfs, no flush to disk): the plugin does it on plasmashell's GUI thread.
QString plasmaWallpaperStatusFile();
void writePlasmaWallpaperStatus(const QString& status);
void removePlasmaWallpaperStatus();
// What the plugin last wrote; empty when there is no file.
QString plasmaWallpaperStatus();

} // namespace glimfen
