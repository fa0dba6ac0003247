#pragma once
// Which desktop host runs in this session. Every host is one row of the hosts' table
// (desktop/platform/desktop_platform.cpp): its name, its probe (whether it takes a session,
// from what is known about the session before the application object is made), Qt's
// platform for it, its factory, and what it offers in the panel. The first row whose
// probe takes the session is its host: chooseHost, a pure function of the facts and the
// table.

#include <optional>
#include <span>

#include <QString>
#include <QStringList>

#include "desktop/desktop_controller.h"
#include "desktop/desktop_window.h"
#include "desktop/host_offers.h"

namespace glimfen {

struct SessionFacts {
    bool wayland = false;           // a Wayland session (WAYLAND_DISPLAY, XDG_SESSION_TYPE)
    bool forceX11 = false;          // GLIMFEN_ALLOW_XWAYLAND: X11 windows through Xwayland
    bool layerShell = false;        // the compositor offers wlr-layer-shell
    bool fromExtension = false;     // started by our GNOME Shell extension
    bool extensionEnabled = false;  // our GNOME Shell extension is enabled in this session
    bool xwayland = false;          // an X server (Xwayland) is reachable: DISPLAY is set
    bool plasmaPlugin = false;      // KDE Plasma 6 with our wallpaper plugin installed
    QStringList desktops;           // the session's desktop names (XDG_CURRENT_DESKTOP)
};

// What a host's factory is given.
struct HostOptions {
    // --renderer=web: the web page draws and GL is left alone.
    bool webRenderer = false;
    // The web page, for a host where it may stand in for the native renderer (opened when
    // a window first asks for one).
    DesktopWindow::PageFactory webPages;
};

// Why the desktop cannot run in this session.
struct DesktopRefusal {
    QString text;
    // Worth a desktop notification too: no window of ours could show it.
    bool notify = false;
};

struct DesktopHost {
    const char* name;
    // Takes a session with these facts (rows below it are not asked).
    bool (*probe)(const SessionFacts& facts);
    // Qt's platform (QT_QPA_PLATFORM) for it, set unless the user chose one (forced: set even
    // then); null: the session's own ("wayland;xcb" on Wayland, else "xcb").
    const char* qtPlatform;
    bool forceQtPlatform;
    // After the application object is made: the controller's platform, or none with the
    // reason in *refusal.
    std::optional<DesktopPlatform> (*make)(const HostOptions& options, DesktopRefusal* refusal);
    // What it offers in the panel, asked once the platform runs; null (or a null answer):
    // nothing.
    std::unique_ptr<HostOffers> (*offers)();
};

// The first host in `hosts` that takes the session; the last row must take every session.
const DesktopHost& chooseHost(const SessionFacts& facts, std::span<const DesktopHost> hosts);

// Qt's platform to set for the host, or null to leave QT_QPA_PLATFORM as it is (userPlatform:
// the user set one).
const char* qtPlatformFor(const DesktopHost& host, const SessionFacts& facts, bool userPlatform);

// Sessions where nothing can show a background: a Wayland compositor without layer-shell.
DesktopRefusal noLayerShellRefusal();

} // namespace glimfen
