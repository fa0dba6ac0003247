#pragma once
// The lines the status pill's tooltip shows while the background runs but screens stand
// still: "All screens: power saver is on", "Monitor 2: a window covers it",
// "Monitor 2: xfdesktop's icons cover the background" (with a line on how that desktop
// hands its background over: once per program, after the screens' lines). Screens are
// named as in the edge-strips editor: "Monitor" alone, else "Monitor N" by position from
// the left (of two with the same left edge, the higher one first).

#include <vector>

#include <QStringList>

#include "desktop/desktop_controller.h"

namespace glimfen {

struct ScreenStillness {
    GlobalFrame frame;  // y-up global space
    DesktopController::Stillness why;
    std::optional<IconCover> icons;  // whose icons, when why is underIcons
};

QStringList stillReasonLines(DesktopController::Stillness all, const std::vector<ScreenStillness>& screens);

// The same for the controller as it is now.
QStringList stillReasonLines(DesktopController& controller);

} // namespace glimfen
