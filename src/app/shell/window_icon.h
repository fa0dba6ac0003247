#pragma once
// The icon of the program's windows (the desktop windows show none).

namespace glimfen {

// Sets the windows' icon before the first window that shows one is made: the panel, the
// editor, the update checks' and the saver installer's windows. Drawing it at start would
// keep about 1 MB of pages and pixmaps for a program whose user may never open a window.
void useWindowIcon();

} // namespace glimfen
