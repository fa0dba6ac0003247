#pragma once
// SIGTERM (XScreenSaver's and xsecurelock's way to end a saver), SIGINT and SIGHUP, turned
// into a call on the Qt event loop: the handler only writes one byte to a socket.

#include <functional>

namespace glimfen::saver {

// Call once, after the QCoreApplication exists, on its thread. False when the handlers
// could not be installed.
bool onStopSignal(std::function<void(int signal)> handler);

} // namespace glimfen::saver
