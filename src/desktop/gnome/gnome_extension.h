#pragma once
// Our GNOME Shell extension, as the shell's extension service (org.gnome.Shell.Extensions
// on the session bus) reports it: installed, enabled, and the request to enable it (the
// shell asks the user as it does for any extension).

#include <QString>

class QDBusConnection;

namespace glimfen {

inline constexpr char gnomeExtensionUuid[] = "glimfen-desktop@glimfen.com";
// Where the enabled extension answers its program (on the shell's bus name org.gnome.Shell).
inline constexpr char gnomeShellObjectPath[] = "/com/glimfen/Desktop/Shell";
inline constexpr char gnomeShellInterface[] = "com.glimfen.Desktop.Shell";
// Set in the environment of the program the extension starts.
inline constexpr char gnomeExtensionVariable[] = "GLIMFEN_GNOME_EXTENSION";

struct GnomeExtensionState {
    bool shell = false;      // GNOME Shell's extension service answers
    bool installed = false;  // the shell knows the extension
    bool enabled = false;    // and runs it
};

GnomeExtensionState gnomeExtensionState(const QDBusConnection& bus);

// Whether the extension's files are where GNOME Shell looks for extensions (the user's and
// the system's data folders): installed, though a running shell on Wayland sees a newly
// installed extension only from the next login.
bool gnomeExtensionOnDisk();

// Said once (in the panel and as a notification) while the extension is installed but the
// running shell does not know it yet.
inline constexpr char gnomeExtensionLoginText[] =
    "Log out and back in once to finish installing: GNOME Shell loads the Glimfen Desktop extension at login.";

// Asks the shell to enable the extension; false, with the reason, when the request failed.
bool enableGnomeExtension(const QDBusConnection& bus, QString* why);
// Asks the shell to disable it (the extension then ends the program it started).
bool disableGnomeExtension(const QDBusConnection& bus, QString* why);

// Whether the enabled extension has let go of its program for good (the user quit it, or
// it ended too often in a row): the extension's interface is then gone from the shell's
// bus name, though the shell still counts the extension as enabled.
bool gnomeExtensionRetired(const QDBusConnection& bus);
// Disables and enables it again: a retired extension then starts its program afresh.
bool restartGnomeExtension(const QDBusConnection& bus, QString* why);

} // namespace glimfen
