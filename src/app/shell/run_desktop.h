#pragma once
// The desktop program: one instance per session, the shell, the event loop.

#include "app/shell/app_shell.h"

namespace glimfen {

// Starts the desktop, or hands the request (the panel, the editor) to the instance that
// runs already: GNOME Shell's extension's, or the one holding the control name.
int runDesktop(int argc, char** argv, AppShell::Options options);

} // namespace glimfen
