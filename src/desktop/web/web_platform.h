#pragma once
// The web host: the desktop windows' pages, for machines where the native renderer cannot
// run (Qt WebEngine showing engine.html in each host's Qt window; see engine_page.h).

#include "desktop/desktop_window.h"

namespace glimfen {

// Qt WebEngine's set-up, which must come before the application object is made.
void prepareWebEngine();

// A page in a host's Qt window (none for a host without one); each page the file at
// pagePath, engine.html found beside the program by default.
DesktopWindow::PageFactory makeWebPages(QString pagePath = QString());

} // namespace glimfen
