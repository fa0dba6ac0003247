#pragma once
// The web host as the program loads it: a library of its own (glimfen-desktop-web.so), opened
// only when a desktop window needs the page, so a run on the native renderer never maps Qt
// WebEngine. The library has one entry point, found by this name.

#include "desktop/desktop_window.h"

namespace glimfen {

// The library's file name; it sits beside the program in the build tree and in
// <prefix>/lib/glimfen-desktop/ when installed.
inline constexpr char webPluginFile[] = "glimfen-desktop-web.so";
inline constexpr char webPluginEntry[] = "glimfen_make_web_pages";

// The entry's type: sets `pages` to the page factory of makeWebPages() (engine.html found
// relative to the running program).
using MakeWebPagesEntry = void (*)(DesktopWindow::PageFactory& pages);

} // namespace glimfen
