#pragma once
// The one place that picks the desktop host for this session: the hosts' table (one row
// per host: host_choice.h) and the calls the shell makes on the host chosen. The shell
// includes this and none of the hosts.

#include <memory>
#include <optional>

#include <QString>

#include "desktop/desktop_controller.h"
#include "desktop/host_choice.h"
#include "desktop/host_offers.h"

namespace glimfen {

// The hosts, in the order they are asked.
std::span<const DesktopHost> desktopHosts();

struct DesktopPlatformOptions {
    // --renderer=web: the web page draws and GL is left alone.
    bool webRenderer = false;
};

// The session's host, as prepareDesktopPlatform() chose it; handed to the calls below.
struct DesktopSession {
    SessionFacts facts;
    const DesktopHost* host = nullptr;
    // Asked once, the first time (gnomeSession).
    mutable std::optional<bool> gnome;
};

// Before the application object is made: decides between the hosts from the session
// (WAYLAND_DISPLAY, XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP; GLIMFEN_ALLOW_XWAYLAND: X11
// windows through Xwayland; GLIMFEN_GNOME_EXTENSION: started by the GNOME Shell extension;
// the compositor's globals; Plasma 6 with our wallpaper plugin installed), sets Qt's
// platform to match unless QT_QPA_PLATFORM chose one (the tray and the panel are Qt's, on
// whichever platform the session has; the XWayland fallback is always xcb, the GNOME host
// always wayland). The web engine is prepared when its library is opened.
DesktopSession prepareDesktopPlatform();

// After the application object is made: GNOME Shell runs our extension here, and the
// extension starts the desktop: this start hands over to that instance.
bool desktopRunsInExtension(const DesktopSession& session);

// This is the instance GNOME Shell's extension started: one started before (through
// XWayland, before the extension was enabled) makes way for it.
bool desktopFromExtension(const DesktopSession& session);

// GNOME's session (XDG_CURRENT_DESKTOP names it, the extension started this program, or
// GNOME Shell answers beside XWayland): no tray icon shows, and the panel opens where
// GNOME puts its status menus, below the top bar at the right of the primary screen.
bool gnomeSession(const DesktopSession& session);

// The controller's platform for the session's host: its sources, its windows and its GL
// context (or pages). None, with the reason, when that host cannot run here (no connection
// to the compositor, a compositor without wlr-layer-shell, no X11 display).
std::optional<DesktopPlatform> makeDesktopPlatform(const DesktopSession& session, const DesktopPlatformOptions& options,
                                                   DesktopRefusal* refusal);

// What the session's host offers in the panel, once its platform runs; null for nothing.
std::unique_ptr<HostOffers> hostOffers(const DesktopSession& session);

} // namespace glimfen
