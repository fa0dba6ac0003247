#pragma once
// The application's fixed colours, colour parsing, light or dark appearance and the tray
// icon.

#include <QColor>
#include <QImage>
#include <QString>

namespace glimfen::Brand {

// The panel's accent colour, #0F8A83.
QColor teal();
// Accent-coloured text: #0B5E59 on a light appearance, #5FD3CB on a dark one.
QColor tealText(bool dark);

// "#" and six hexadecimal digits → an opaque sRGB colour. One leading "#" is dropped; the
// rest is read as an unsigned 32-bit hexadecimal number, and an empty text, one that is
// not hexadecimal or one too large for 32 bits gives black. Red is bits 16-23, green
// 8-15, blue 0-7.
QColor hex(const QString& text);

// A colour that resolves per appearance.
struct Adaptive {
    QColor light;
    QColor dark;
    QColor resolve(bool darkAppearance) const { return darkAppearance ? dark : light; }
};
inline Adaptive adaptive(const QColor& light, const QColor& dark) { return {light, dark}; }

// The desktop's appearance: the desktop portal's colour scheme where a portal answers
// (1 = prefer dark, 2 = prefer light), else the lightness of the palette's window colour.
bool darkAppearance();
// The appearance from a portal answer (absent: none) and the window colour.
bool darkAppearance(int portalScheme, const QColor& windowColour);

// The tray icon at `pixels` × `pixels` (16 to 48 look right): four vertical slider
// tracks with round knobs, drawn from an 18-point design whose y axis points up. Tracks
// are the colour at 55 % opacity, knobs opaque. Drawn light by default, since dark
// panels are the common case on Linux desktops.
QImage menuBarIcon(int pixels, const QColor& colour = QColor(255, 255, 255));

} // namespace glimfen::Brand
