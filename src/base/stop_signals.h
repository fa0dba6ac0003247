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

// The usual clean stop: each of these signals calls beforeQuit (where a program puts what it
// must keep on disk, the pending settings writes, say) and then quits the event loop; a
// second one ends the process the default way (AfterFirstSignal::defaultAction).
bool quitOnStopSignals(std::function<void()> beforeQuit);

} // namespace glimfen::base
