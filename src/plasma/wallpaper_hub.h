#pragma once
// The module's desktop host: one DesktopController for the process, whose screens are
// the Wallpaper items alive in it (one per screen in plasmashell) and whose windows are
// those items. The controller decides, as it does for the desktop program, which of them
// run (the user's pause, sleeping screens, a locked or switched-away session, the power
// saver, a covered screen), keeps the CPU budget over all of them, and pushes the
// settings and each screen's own strips. The settings file (desktop.json) is watched:
// whoever changes it (the panel, the strips editor, `glimfen-desktop defaults write`),
// the items follow at once.
//
// A guest in plasmashell: the settings are only read, on a thread of their own
// (SettingsReader), never locked, moved aside or written; the renderers start once the
// first reading is in. Made with the first item and gone with the last, and with it
// everything it started: the controller, the render device and its EGL context and
// display (the driver's threads), the reader's thread, the watcher. A renderer that
// cannot start (no GL context, a shader file missing or not compiling) leaves the items
// showing a plain colour, says why in the status (failure(), and the status file the
// program reads: desktop/plasma_wallpaper.h), and is tried again when the settings or
// the shader file change. Main (GUI) thread only: the device, the shaders' compiles, the
// models and the frames are the render thread's (render_thread.h), which the hub starts
// with the first item and lets end with the last, and never waits for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QString>

#include "desktop/desktop_controller.h"

class QFileSystemWatcher;
class QJsonObject;
class QTimer;

namespace glimfen {
class DefaultsStore;
class Prefs;
class SharedPrefs;
}

namespace glimfen::plasma {

class ModuleGlContext;
class RenderThread;
class SettingsReader;
class WallpaperItem;

class WallpaperHub {
public:
    // The hub while any item lives, else nullptr.
    static WallpaperHub* instance();

    // An item with a window joins; one without, or going away, leaves.
    static void add(WallpaperItem& item);
    static void remove(WallpaperItem& item);
    // An item's window, screen, visibility or size changed.
    static void placementChanged(WallpaperItem& item);
    // An item's `covered` changed.
    static void coverageChanged();

    ~WallpaperHub();
    WallpaperHub(const WallpaperHub&) = delete;
    WallpaperHub& operator=(const WallpaperHub&) = delete;

    // Absent before the first reading of the settings, and while the renderer cannot run.
    DesktopController* controller() { return m_controller.get(); }
    // Why the item stands still, in words ("paused", "covered", ...), or "running".
    const char* stillness(const WallpaperItem& item);
    // Why nothing can be drawn, in a sentence with what to do; empty while drawing can go on.
    const QString& failure() const { return m_failure; }
    // Times the settings file was parsed since the hub was made.
    int settingsParses() const;

    // The items as the controller's screens; whether one on this geometry is covered.
    std::vector<ScreenInfo> screens() const;
    bool covered(const QRect& geometry) const;
    WallpaperItem* item(std::uint32_t displayID) const;

private:
    WallpaperHub();
    void start();
    // The device and the controller, when the settings have been read and none runs yet.
    // The device is set up on the render thread; the controller is made when it is.
    void startRenderer();
    // renderer: the device's GL_RENDERER text, for the CPU budget.
    void deviceStarted(ModuleGlContext* context, const QString& failure, const std::string& renderer);
    void stopRenderer();
    void setFailure(const QString& failure);
    void watchFiles();
    void filesChanged();
    void settingsRead(QJsonObject content);

    struct Entry {
        std::uint32_t id;
        QPointer<WallpaperItem> item;
    };
    std::vector<Entry> m_items;
    std::uint32_t m_nextID = 1;
    const int m_generation; // told from a later hub's by results that come back late
    std::unique_ptr<RenderThread> m_thread;
    bool m_starting = false;              // the device is being set up
    ModuleGlContext* m_context = nullptr; // owned by the render device, used on the render thread only
    std::unique_ptr<DefaultsStore> m_store; // read-only: its content is the reader's
    std::unique_ptr<Prefs> m_prefsView;
    std::unique_ptr<SharedPrefs> m_prefs;
    std::unique_ptr<SettingsReader> m_reader;
    bool m_settingsIn = false;
    std::string m_shaderPath;
    QString m_shaderStamp; // the shader file when the renderer was last tried
    QString m_failure;
    std::unique_ptr<DesktopController> m_controller;
    std::function<void()> m_screensChanged, m_coverageChanged;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_filesTimer;
};

} // namespace glimfen::plasma
