#pragma once
// The update checks as the program loads them: a library of their own
// (glimfen-desktop-updates.so), opened when the program first checks (a feed address is set,
// or the user asked), so a run that never checks maps no Qt Network library. It takes the
// settings store, the notifier and the version from the program (update_feed.h,
// desktop_notifier.h).

namespace glimfen {

// Beside the program in the build tree, in <prefix>/lib/glimfen-desktop/ when installed.
inline constexpr char updatesLibraryFile[] = "glimfen-desktop-updates.so";
// Updates::shared().checkForUpdates() and .startUpdater().
inline constexpr char checkForUpdatesEntry[] = "glimfen_check_for_updates";
inline constexpr char startUpdaterEntry[] = "glimfen_start_updater";

using UpdatesEntry = void (*)();

} // namespace glimfen
