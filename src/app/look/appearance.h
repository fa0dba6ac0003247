#pragma once
// The application's one look: the light and dark colour tables. The widgets' QPalette
// (menus, the update and installer windows) and the QML views' colours (through Brand)
// both come from here, so the two never disagree. Which table applies is decided once, at
// start-up, from the desktop's appearance.

#include <QColor>
#include <QPalette>

namespace glimfen {

struct Appearance {
    bool dark;
    QColor window;        // the panel's and the editor's background
    QColor text;
    QColor secondaryText; // captions, values, placeholders
    QColor separator;     // rules between sections, quiet outlines
    QColor control;       // buttons, tooltips, a switch's track when off
    QColor field;         // text fields and lists
    QColor accentText;    // text in the accent colour, readable on `window`

    // The table for a light (false) or dark (true) appearance.
    static const Appearance& of(bool dark);
    // A QPalette holding this look, with the accent as highlight.
    QPalette palette() const;
};

// The desktop's appearance: the desktop portal's colour scheme where a portal answers
// (1 = prefer dark, 2 = prefer light), else the lightness of the palette's window colour.
// GLIMFEN_APPEARANCE=dark or light overrides both.
bool darkAppearance();
// The appearance from a portal answer (0: none) and the window colour.
bool darkAppearance(int portalScheme, const QColor& windowColour);

} // namespace glimfen
