#pragma once
// KDE Plasma draws its desktop (wallpaper, icons, widgets) in a window of plasmashell's
// that covers anything put below it; there the styles are drawn by our wallpaper plugin
// (com.glimfen.desktop, src/plasma/) inside plasmashell. These tell whether the session
// is Plasma's with the plugin installed, and carry the plugin's status to the program's
// panel. The host that runs there is desktop/plasma/.

#include <QString>

namespace glimfen {

inline constexpr const char* plasmaWallpaperPlugin = "com.glimfen.desktop";

// XDG_CURRENT_DESKTOP names KDE.
bool plasmaSession();
// Plasma 6 (KDE_SESSION_VERSION) with our wallpaper plugin installed where it looks
// (plasma/wallpapers/com.glimfen.desktop in the XDG data folders): there the plugin draws
// and the program makes no desktop windows of its own. Plasma 5 cannot load the plugin.
bool plasmaPluginSession();
bool plasmaPluginInstalled();

// The plugin's status, for the program's panel: one line in
// $XDG_RUNTIME_DIR/glimfen-desktop-wallpaper.status, "running" while it can draw, else
// why it cannot and what to do; no file while no plugin runs. Empty path (and nothing
// written) without an absolute XDG_RUNTIME_DIR. Writing is bounded (a few bytes on the
// runtime folder's tmpfs, no flush to disk): the plugin does it on plasmashell's GUI thread.
QString plasmaWallpaperStatusFile();
void writePlasmaWallpaperStatus(const QString& status);
void removePlasmaWallpaperStatus();
// What the plugin last wrote; empty when there is no file.
QString plasmaWallpaperStatus();

} // namespace glimfen
