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
    // On KDE Plasma while its wallpaper is not ours: "Use as Plasma wallpaper", with a
    // sentence that says what it does; afterwards the sentence says what happened.
    Q_PROPERTY(bool plasmaWallpaperOffered READ plasmaWallpaperOffered NOTIFY plasmaChanged)
    Q_PROPERTY(QString plasmaNote READ plasmaNote NOTIFY plasmaChanged)
    // What the user has to do for the desktop to work fully here, shown under the header
    // ("" for nothing): the extension installed in this session needs a new login.
    Q_PROPERTY(QString notice READ notice CONSTANT)

public:
    std::function<void()> onStrips, onSaver, onUpdates, onQuit, onOpenPanel, onGnomeExtension, onPlasmaWallpaper;
    std::function<void(const QString& window)> onOpen;
    bool saverAvailable() const { return bool(onSaver); }
    bool gnomeExtensionOffered() const { return bool(onGnomeExtension); }
    bool plasmaWallpaperOffered() const { return m_plasmaOffered && onPlasmaWallpaper; }
    const QString& plasmaNote() const { return m_plasmaNote; }
    void setPlasma(bool offered, const QString& note)
    {
        if (offered == m_plasmaOffered && note == m_plasmaNote)
            return;
        m_plasmaOffered = offered;
        m_plasmaNote = note;
        Q_EMIT plasmaChanged();
    }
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
    // Any window of the app's window table by its id ("strips").
    Q_INVOKABLE void open(const QString& window)
    {
        if (onOpen)
            onOpen(window);
    }

Q_SIGNALS:
    void plasmaChanged();

private:
    bool m_plasmaOffered = false;
    QString m_plasmaNote;
    static void run(const std::function<void()>& f)
    {
        if (f)
            f();
    }
};

} // namespace glimfen
