#pragma once
// The one place that picks the desktop host for this session (host_choice.h): layer-shell
// surfaces on a Wayland session that offers them (desktop/wayland/), the windows GNOME
// Shell's extension shows as the background (desktop/gnome/), else X11 desktop windows
// (desktop/x11/; on GNOME on Wayland without the extension, through XWayland), with the web
// page (desktop/web/) where the native renderer cannot run. The shell includes this
// and none of the hosts.

#include <optional>

#include <QString>

#include "desktop/desktop_controller.h"

namespace glimfen {

struct DesktopPlatformOptions {
    // --renderer=web: the web page draws and GL is left alone.
    bool webRenderer = false;
};

// Before the application object is made: decides between the hosts from the session
// (WAYLAND_DISPLAY, XDG_SESSION_TYPE; GLIMFEN_ALLOW_XWAYLAND: X11 windows through
// Xwayland; GLIMFEN_GNOME_EXTENSION: started by the GNOME Shell extension; the compositor's
// globals), sets Qt's platform to match unless QT_QPA_PLATFORM chose one (the tray and the
// panel are Qt's, on whichever platform the session has; the XWayland fallback is always
// xcb, the GNOME host always wayland), and sets what the web engine needs set this early
// (the engine itself is loaded only when a page is shown).
void prepareDesktopPlatform();

// After the application object is made: GNOME Shell runs our extension here, and the
// extension starts the desktop: this start hands over to that instance.
bool desktopRunsInExtension();

// This is the instance GNOME Shell's extension started: one started before (through
// XWayland, before the extension was enabled) makes way for it.
bool desktopFromExtension();

// The desktop runs through XWayland while GNOME Shell has our extension installed but not
// enabled: the panel offers it. useGnomeExtension asks the shell to enable it (its own
// instance then takes over from this one); false, with the reason, when that failed.
bool gnomeExtensionOffered();
bool useGnomeExtension(QString* why);
// The desktop runs through XWayland and the extension is installed, but the running shell
// does not know it yet (it was installed in this session): the platform's note says to log
// out and back in (gnomeExtensionLoginText).
bool gnomeExtensionNeedsLogin();

// GNOME's session (XDG_CURRENT_DESKTOP names it, the extension started this program, or
// GNOME Shell answers beside XWayland): no tray icon shows, and the panel opens where
// GNOME puts its status menus, below the top bar at the right of the primary screen.
bool gnomeSession();

// Why the desktop cannot run in this session.
struct DesktopRefusal {
    QString text;
    // Worth a desktop notification too: no window of ours could show it.
    bool notify = false;
};

// The controller's platform for the host prepareDesktopPlatform() chose: its sources, its
// windows and its GL context (or pages). None, with the reason, when that host cannot run
// here (no connection to the compositor, a compositor without wlr-layer-shell, no X11
// display).
std::optional<DesktopPlatform> makeDesktopPlatform(const DesktopPlatformOptions& options, DesktopRefusal* refusal);

} // namespace glimfen
