#pragma once
// GNOME on Wayland without our extension running: the X11 host draws through XWayland.
// What it cannot see there is said once in the log and in the panel, and the panel offers
// the extension when the shell has it but does not run it.

#include <memory>

#include "desktop/desktop_controller.h"
#include "desktop/host_offers.h"

namespace glimfen {

// The platform's note: what XWayland hides from the host, or, while the extension is
// installed but the running shell does not know it yet (installed in this session), that
// a new login finishes installing it.
void noteGnomeThroughXwayland(DesktopPlatform& p);

// "Use the GNOME Shell Extension" while the shell has the extension but does not run it (the
// shell then asks the user, and the extension's own instance takes over from this one); the
// login notice while the running shell does not know it yet.
std::unique_ptr<HostOffers> gnomeExtensionOffers();

} // namespace glimfen
