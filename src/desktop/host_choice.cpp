/*
 * Tests the facts in a fixed order and takes the first match, so forceX11 wins even when the
 * extension started us.
 */
#include "desktop/host_choice.h"

namespace glimfen {

HostChoice chooseHost(const SessionFacts& f)
{
    if (!f.wayland || f.forceX11)
        return HostChoice::x11;
    if (f.fromExtension)
        return HostChoice::gnome;
    if (f.layerShell)
        return HostChoice::layerShell;
    if (f.extensionEnabled)
        return HostChoice::handOver;
    return f.xwayland ? HostChoice::xwayland : HostChoice::none;
}

} // namespace glimfen
