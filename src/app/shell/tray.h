#pragma once
// The tray icon: a QSystemTrayIcon (StatusNotifierItem where a host is registered on the
// session bus, else an XEmbed tray icon) with the tooltip "Glimfen Desktop", whose click
// opens or closes the panel, and a context menu for hosts that only show menus.
//
// Qt picks the kind of icon once per process, when the first icon is made. So while no
// host of either kind is there, the icon is not made yet: a StatusNotifierItem watcher
// appearing later gets it then. An XEmbed tray appearing later is followed by Qt itself.

#include <functional>
#include <memory>

#include <QObject>
#include <QRect>

class QAction;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

namespace glimfen {

class Tray final : public QObject {
public:
    struct Actions {
        std::function<void()> togglePanel;
        std::function<void()> showPanel;
        std::function<void()> showStrips;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
        std::function<void(bool)> setPaused;
        std::function<void()> installSaver;
    };

    explicit Tray(Actions actions);
    ~Tray() override;

    // Puts the icon up now, or as soon as a host appears.
    void show();
    // The icon's place on the screen; empty where the host does not tell
    // (StatusNotifierItem hosts never do).
    QRect geometry() const;
    bool iconShown() const { return m_icon != nullptr; }
    QMenu* menu() const { return m_menu.get(); }
    // The "Pause" item's check mark.
    void setPaused(bool paused);

private:
    void makeIcon();
    static bool statusNotifierHostRegistered();
    static bool xembedTrayPresent();

    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_pause = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

} // namespace glimfen
