#pragma once
// How a screen is known: displayID picks its window while it stays connected, stableID
// keys its stored strips across reconnections and restarts.

#include <cstdint>

#include <QString>

class QScreen;

namespace glimfen {

// From the monitor's EDID as Qt reports it: manufacturer, model and serial number. A
// monitor without a serial number adds the connector it is on, so two monitors of one
// model keep apart; with no EDID at all, the connector name; with none of these, the
// decimal display number.
QString stableID(const QString& manufacturer, const QString& model, const QString& serial, const QString& connector,
                 std::uint32_t displayID);
QString stableID(const QScreen& screen, std::uint32_t displayID);

} // namespace glimfen
