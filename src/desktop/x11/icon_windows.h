#pragma once
// The desktop windows of file managers that draw the desktop's icons (nemo-desktop, caja,
// xfdesktop, pcmanfm --desktop, ...) and ours, as rules on plain records: which screens
// their icons cover, and where our windows must go in the stacking order. The X11 reading
// is in ewmh_coverage_source.cpp.
//
// Our window goes directly below the lowest icon window over its screen, whatever that
// window looks like: the user's icons always stay in front. Where the icon window is
// see-through (a 32-bit ARGB window, and a compositing manager blends it), the icons then
// sit on our picture. Where it is opaque (it paints its own wallpaper, or it is ARGB but
// nothing composites it) and holds the whole screen, our picture cannot be seen there: the
// screen counts as covered.

#include <cstdint>
#include <optional>
#include <vector>

#include <QRect>
#include <QString>

#include "desktop/platform_sources.h"

namespace glimfen {

// One mapped window of type desktop, ours or another program's.
struct StackedDesktop {
    std::uint32_t id = 0;
    QRect rect;           // root-window pixels
    bool ours = false;
    bool argb = false;    // a 32-bit visual: its pixels carry alpha
    QString program;      // the program's name from its WM_CLASS
    friend bool operator==(const StackedDesktop&, const StackedDesktop&) = default;
};

// The program's name as its WM_CLASS gives it (instance and class, each 0-terminated):
// the class in lower case ("Xfdesktop" -> "xfdesktop"), else the instance. Any client may
// write any bytes there: the name is kept to programNameChars characters without
// controls (base/foreign_text.h), and is plain text wherever it goes.
inline constexpr qsizetype programNameChars = 64;
QString programOfClass(const QByteArray& wmClass);

// The icons that hide the whole screen: the topmost opaque icon window holding it
// (`stack` is bottom to top). `compositing`: a compositing manager runs on the screen.
// `givenWay`: icon windows the window manager will not put ours below; one of them over
// the screen means ours gives way there.
std::optional<IconCover> iconsCovering(const std::vector<StackedDesktop>& stack, const QRect& screen,
                                       bool compositing, const std::vector<std::uint32_t>& givenWay = {});

// Our window `window` goes directly below `sibling`.
struct Restack {
    std::uint32_t window = 0;
    std::uint32_t sibling = 0;
    friend bool operator==(const Restack&, const Restack&) = default;
};

// The moves that put each of our windows below every icon window over its screen; none when
// the order is right already (so following the window manager's changes never loops).
std::vector<Restack> restacksNeeded(const std::vector<StackedDesktop>& stack);

} // namespace glimfen
