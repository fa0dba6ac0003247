#pragma once
// The screens' display ids on X11: RandR monitors (or outputs) as the server names them.

#include <cstdint>
#include <optional>

#include <QRect>
#include <xcb/xcb.h>

class QString;

namespace glimfen {

// The number of the RandR monitor that Qt named `name` (the X atom of the monitor's
// name: unique and fixed for as long as the X session runs), or, on servers without
// monitors, the RandR output of that name; 0 when there is neither.
std::uint32_t randrDisplayID(xcb_connection_t* c, xcb_window_t root, const QString& name);

// The rectangle, in root-window pixels, of the RandR monitor numbered `displayID` as the
// server has it now; none when the server has no such monitor (or no monitors at all).
std::optional<QRect> randrMonitorRect(xcb_connection_t* c, xcb_window_t root, std::uint32_t displayID);

} // namespace glimfen
