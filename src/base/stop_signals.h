#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a call on the Qt event loop, for the programs
// that have one: the signal handler only writes the signal's number to a socket, which
// the event loop reads. SIGHUP: the terminal closed or the session ended.

#include <functional>

namespace glimfen::base {

enum class AfterFirstSignal {
    // Every later signal is handled the same way.
    keepHandling,
    // A second signal of the same kind, arriving while the first is still being handled,
    // ends the process the default way.
    defaultAction,
};

// Call once per process, after the QCoreApplication exists and on its thread. False when
// the handlers could not be installed (or were installed before).
bool onStopSignals(std::function<void(int signal)> handler, AfterFirstSignal after);

} // namespace glimfen::base
