#pragma once
// The desktop host on KDE Plasma 6 with our wallpaper plugin installed: plasmashell draws
// its desktop in a window that covers whatever is put below it, so the plugin draws there
// (src/plasma/) and the program shows no windows of its own. The platform keeps the
// controller's view of the screens (Qt's, for the editor) and windows that never show.

#include <optional>

#include "desktop/desktop_controller.h"
#include "desktop/host_choice.h"

namespace glimfen {

DesktopPlatform makePlasmaPlatform();
// The factory in the hosts' table.
std::optional<DesktopPlatform> makePlasmaHost(const HostOptions& options, DesktopRefusal* refusal);

} // namespace glimfen
