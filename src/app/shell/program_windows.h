#pragma once
// The windows the program makes itself, with Qt Widgets, outside the views' library: each
// made by its feature (the update checks' window by updates/checks/, the saver installer's
// alerts by saver_install/) and opened by its id here, as the views' windows are opened by
// theirs (views/window_kind.h).

#include <string_view>

namespace glimfen {

inline constexpr std::string_view updatesWindowId = "updates"; // a check on request, its result shown
inline constexpr std::string_view saverWindowId = "saver";     // the install, then what to do next

// Opens the window `id` with the windows' icon set; false for an id no row has.
bool openProgramWindow(std::string_view id);

} // namespace glimfen
