#pragma once
// The windows drawn with Qt Quick (the window table, window_kind.h) as the program loads
// them: a library of its own (glimfen-desktop-views.so), opened when one is first shown, so
// a run where nobody opens one never maps Qt Quick. It finds the shell's symbols in the
// program.

#include <memory>

#include "app/views/shell_views.h"

namespace glimfen {

// The library's file name; it sits beside the program in the build tree and in
// <prefix>/lib/glimfen-desktop/ when installed.
inline constexpr char viewsLibraryFile[] = "glimfen-desktop-views.so";
inline constexpr char viewsLibraryEntry[] = "glimfen_make_shell_views";

// The entry's type: sets `views` to makeShellViews(setup).
using MakeShellViewsEntry = void (*)(const ShellViews::Setup& setup, std::unique_ptr<ShellViews>& views);

} // namespace glimfen
