#pragma once
// How a screen is known: displayID picks its window while it stays connected, stableID
// keys its stored strips across reconnections and restarts.

#include <cstdint>
#include <optional>

#include <QRect>
#include <QString>
#include <xcb/xcb.h>

class QScreen;

namespace glimfen {

// From the monitor's EDID as Qt reports it: manufacturer, model and serial number. A
// monitor without a serial number adds the connector it is on, so two monitors of one
// model keep apart; with no EDID at all, the connector name; with none of these, the
// decimal display number.
QString stableID(const QString& manufacturer, const QString& model, const QString& serial, const QString& connector,
                 std::uint32_t displayID);
QString stableID(const QScreen& screen, std::uint32_t displayID);

// The number of the RandR monitor that Qt named `name` (the X atom of the monitor's
// name: unique and fixed for as long as the X session runs), or, on servers without
// monitors, the RandR output of that name; 0 when there is neither.
std::uint32_t randrDisplayID(xcb_connection_t* c, xcb_window_t root, const QString& name);

// The rectangle, in root-window pixels, of the RandR monitor numbered `displayID` as the
// server has it now; none when the server has no such monitor (or no monitors at all).
std::optional<QRect> randrMonitorRect(xcb_connection_t* c, xcb_window_t root, std::uint32_t displayID);

} // namespace glimfen
