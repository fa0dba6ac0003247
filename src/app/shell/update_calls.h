#pragma once
// The shell's calls into the update checks' library (updates/updates_library.h), which is
// opened on the first call.

namespace glimfen {

// Calls `entry` (checkForUpdatesEntry or startUpdaterEntry); where the library cannot be
// opened, says why in the log.
void runUpdates(const char* entry);

} // namespace glimfen
