#pragma once
// The desktop application: one instance per user and display, a live background on every
// screen, running until SIGTERM, SIGINT or quit.

namespace glimfen {

int runDesktop(int argc, char** argv);

} // namespace glimfen
