#pragma once
// The application's accent colour, colour parsing and the tray icon. The light and dark
// colours are in appearance.h.

#include <QColor>
#include <QImage>
#include <QString>

namespace glimfen::Brand {

// The panel's accent colour, #0F8A83.
QColor teal();
// "#" and six hexadecimal digits → an opaque sRGB colour. One leading "#" is dropped; the
// rest is read as an unsigned 32-bit hexadecimal number, and an empty text, one that is
// not hexadecimal or one too large for 32 bits gives black. Red is bits 16-23, green
// 8-15, blue 0-7.
QColor hex(const QString& text);

// The tray icon at `pixels` × `pixels` (16 to 48 look right): four vertical slider
// tracks with round knobs, drawn from an 18-point design whose y axis points up. Tracks
// are the colour at 55 % opacity, knobs opaque. Drawn light by default, since dark
// panels are the common case on Linux desktops.
QImage menuBarIcon(int pixels, const QColor& colour = QColor(255, 255, 255));

} // namespace glimfen::Brand
