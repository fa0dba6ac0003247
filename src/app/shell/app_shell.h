#pragma once
// The application: the desktop controller with a window on every screen, the tray icon,
// the panel and the edge-strips window, and the control interface through which later
// starts and the defaults command reach it. Main thread only.
//
// Launch order: the tray icon, the controller's screen-change hook, the desktop windows,
// the update checks; then, once the event loop runs, one pass that
// decides what runs and refreshes the installed screen saver; then a one-shot
// "openOnLaunch" request, 1.0 s later.
//
// The windows drawn with Qt Quick (the panel, the editor: the window table,
// views/window_kind.h), each with its QML engine, are made when first shown, by the views'
// library (views/views_library.h), which is opened then: a run where nobody opens them
// never maps Qt Quick. Closed for half a minute, they are released (views/shell_views.h);
// the models stay.

#include <functional>
#include <memory>
#include <string_view>

#include <QObject>

class QWindow;

#include "desktop/desktop_controller.h"
#include "desktop/platform/desktop_platform.h"

namespace glimfen {

class ControlService;
class DesktopController;
class PanelActions;
class PanelModel;
class SharedPrefs;
class ShellViews;
class Tray;
class DesktopNotifier;
class ShellDesktop;
class StripsModel;
class ShellStrips;

class AppShell final : public QObject {
public:
    struct Options {
        bool openPanel = false;  // --panel: open the panel once the desktops are up
        bool openStrips = false; // --strips
        bool webRenderer = false; // --renderer=web: the web page draws, GL is left alone
    };

    // session: the host prepareDesktopPlatform() chose; platform: that host's
    // (desktop/platform/desktop_platform.h).
    AppShell(ControlService& control, Options options, const DesktopSession& session, DesktopPlatform platform);
    ~AppShell() override;

    void launch();

    // The tray icon's action: opens the panel at the icon (or the pointer), or closes it.
    void togglePanel();
    void showPanel();
    void showStrips();
    // Shows the window `id`: one the program makes (program_windows.h), or one of the views'
    // window table (views/window_kind.h), made on first use; then hides the panel once that
    // window has the focus.
    void showWindow(std::string_view id);
    // The editor's "Back to Settings": shows the panel, then closes the editor.
    void openPanel();
    void applyPrefs();
    // Flushes the settings, closes every window and leaves the event loop (exit 0).
    void quit();

    DesktopController& controller() { return *m_controller; }
    // The panel's model and the editor's, each made on first use.
    PanelModel& panelModel();
    StripsModel& stripsModel();

private:
    void honourOpenOnLaunch();
    // The windows' maker, from the views' library opened on first use; null when it cannot
    // be opened (said once in the log).
    ShellViews* views();
    bool panelVisible() const;
    void hidePanel();
    // Runs `then` once the focus has left `leaving` (another window took it), at once when it
    // is elsewhere already, or after handoverWaitMs when no window takes it.
    void afterFocusLeaves(QWindow* leaving, std::function<void()> then);
    // Hides the panel once the window just opened from it has taken the focus.
    void hidePanelAfterHandover();
    static constexpr int handoverWaitMs = 1500;

    ControlService& m_control;
    Options m_options;
    DesktopSession m_session;
    std::unique_ptr<SharedPrefs> m_prefs;
    std::unique_ptr<DesktopController> m_controller;
    std::unique_ptr<ShellDesktop> m_desktop;
    bool m_dark = false;
    std::unique_ptr<PanelActions> m_actions;
    std::unique_ptr<PanelModel> m_panelModel;
    std::unique_ptr<ShellStrips> m_stripsDesktop;
    std::unique_ptr<StripsModel> m_stripsModel;
    std::unique_ptr<Tray> m_tray;
    std::unique_ptr<DesktopNotifier> m_notifier; // the one announcement of the shell's own
    std::unique_ptr<ShellViews> m_views;
    // What the host offers in the panel (none: nothing).
    std::unique_ptr<HostOffers> m_offers;
    bool m_viewsTried = false;
};

} // namespace glimfen
