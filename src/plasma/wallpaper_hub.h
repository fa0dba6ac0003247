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
// Made with the first item and gone with the last. Main (GUI) thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QString>

#include "desktop/desktop_controller.h"

class QFileSystemWatcher;
class QTimer;

namespace glimfen {
class SharedPrefs;
}

namespace glimfen::plasma {

class ModuleGlContext;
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

    DesktopController& controller() { return *m_controller; }
    // Why the item stands still, in words ("paused", "covered", ...), or "running".
    const char* stillness(const WallpaperItem& item);

    // The items as the controller's screens; whether one on this geometry is covered.
    std::vector<ScreenInfo> screens() const;
    bool covered(const QRect& geometry) const;
    WallpaperItem* item(std::uint32_t displayID) const;

private:
    WallpaperHub();
    void start();
    void watchStore();
    void storeChanged();

    struct Entry {
        std::uint32_t id;
        QPointer<WallpaperItem> item;
    };
    std::vector<Entry> m_items;
    std::uint32_t m_nextID = 1;
    ModuleGlContext* m_context = nullptr; // owned by the render device
    std::unique_ptr<SharedPrefs> m_prefs;
    std::unique_ptr<DesktopController> m_controller;
    std::function<void()> m_screensChanged, m_coverageChanged;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_storeTimer;
};

} // namespace glimfen::plasma
