/*
 * Picks a session's host and Qt platform from the given facts and table alone.
 */
#include "desktop/host_choice.h"

namespace glimfen {

const DesktopHost& chooseHost(const SessionFacts& facts, std::span<const DesktopHost> hosts)
{
    for (const DesktopHost& host : hosts)
        if (host.probe(facts))
            return host;
    // The table must not be empty, as back() needs a row.
    return hosts.back();
}

const char* qtPlatformFor(const DesktopHost& host, const SessionFacts& f, bool userPlatform)
{
    if (userPlatform && !host.forceQtPlatform)
        return nullptr;
    if (host.qtPlatform)
        return host.qtPlatform;
    // Qt tries the listed platforms in order, so xcb is the fallback on Wayland; forceX11 leaves
    // only xcb.
    return f.wayland && !f.forceX11 ? "wayland;xcb" : "xcb";
}

DesktopRefusal noLayerShellRefusal()
{
    return {QStringLiteral("Glimfen Desktop needs a compositor with the layer-shell protocol (sway, KDE Plasma, "
                           "Hyprland\u2026); GNOME on Wayland does not offer it. Log in to an X11 session to use "
                           "it there."),
            true};
}

} // namespace glimfen
