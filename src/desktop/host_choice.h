#pragma once
// Which desktop host runs in this session, from what is known about it before the
// application object is made (and once more after, when the session bus can be asked).

namespace glimfen {

struct SessionFacts {
    bool wayland = false;           // a Wayland session (WAYLAND_DISPLAY, XDG_SESSION_TYPE)
    bool forceX11 = false;          // GLIMFEN_ALLOW_XWAYLAND: X11 windows through Xwayland
    bool layerShell = false;        // the compositor offers wlr-layer-shell
    bool fromExtension = false;     // started by our GNOME Shell extension
    bool extensionEnabled = false;  // our GNOME Shell extension is enabled in this session
    bool xwayland = false;          // an X server (Xwayland) is reachable: DISPLAY is set
};

enum class HostChoice {
    x11,         // X11 desktop windows on an X11 session (or forced)
    layerShell,  // layer-shell surfaces (wlroots compositors)
    gnome,       // one window per output, shown as the background by the GNOME Shell extension
    handOver,    // the extension runs the desktop: hand over to the instance it started
    xwayland,    // X11 desktop windows through Xwayland: native windows do not pause it
    none,        // nothing can show a background here
};

HostChoice chooseHost(const SessionFacts& facts);

} // namespace glimfen
