#pragma once
// The panel's actions, filled by the shell ("actions" in the panel and the editor).

#include <functional>

#include <QObject>
#include <QString>

namespace glimfen {

class PanelActions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saverAvailable READ saverAvailable CONSTANT)
    // GNOME on Wayland through XWayland, with our GNOME Shell extension installed but off.
    Q_PROPERTY(bool gnomeExtensionOffered READ gnomeExtensionOffered CONSTANT)
    // On KDE Plasma while its wallpaper is not ours: "Use as Plasma wallpaper".
    Q_PROPERTY(bool plasmaWallpaperOffered READ plasmaWallpaperOffered CONSTANT)
    // What the user has to do for the desktop to work fully here, shown under the header
    // ("" for nothing): the extension installed in this session needs a new login.
    Q_PROPERTY(QString notice READ notice CONSTANT)

public:
    std::function<void()> onStrips, onSaver, onUpdates, onQuit, onOpenPanel, onGnomeExtension, onPlasmaWallpaper;
    bool saverAvailable() const { return bool(onSaver); }
    bool gnomeExtensionOffered() const { return bool(onGnomeExtension); }
    bool plasmaWallpaperOffered() const { return bool(onPlasmaWallpaper); }
    QString notice() const { return noticeText; }
    QString noticeText;
    Q_INVOKABLE void strips() { run(onStrips); }
    Q_INVOKABLE void saver() { run(onSaver); }
    Q_INVOKABLE void updates() { run(onUpdates); }
    Q_INVOKABLE void quit() { run(onQuit); }
    Q_INVOKABLE void useGnomeExtension() { run(onGnomeExtension); }
    Q_INVOKABLE void usePlasmaWallpaper() { run(onPlasmaWallpaper); }
    // The editor's "Back to Settings".
    Q_INVOKABLE void openPanel() { run(onOpenPanel); }

private:
    static void run(const std::function<void()>& f)
    {
        if (f)
            f();
    }
};

} // namespace glimfen
