#pragma once
// A clean stop on SIGTERM, SIGINT and SIGHUP for programs with a Qt event loop: the signal handler
// only writes one byte to a socket; the event loop then puts every pending settings write
// on disk and quits. A second signal of the same kind, arriving while the first is still
// being handled, ends the process the default way.

namespace glimfen {

// Call once, after the QCoreApplication exists and on its thread. False when the
// handlers could not be installed.
bool quitOnStopSignals();

} // namespace glimfen
