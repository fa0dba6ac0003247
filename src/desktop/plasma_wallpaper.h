#pragma once
// KDE Plasma draws its desktop (wallpaper, icons, widgets) in a window of plasmashell's
// that covers anything put below it; there the styles are drawn by our wallpaper plugin
// (com.glimfen.desktop, src/plasma/) inside plasmashell. These tell whether the session
// is Plasma's and whether the plugin is a desktop's wallpaper, and choose it through
// plasmashell's scripting interface (org.kde.PlasmaShell.evaluateScript).

#include <QString>

#include "desktop/desktop_controller.h"

namespace glimfen {

inline constexpr const char* plasmaWallpaperPlugin = "com.glimfen.desktop";

// XDG_CURRENT_DESKTOP names KDE.
bool plasmaSession();
// Plasma's desktop layout: plasma-org.kde.plasma.desktop-appletsrc in the user's config folder.
QString plasmaLayoutFile();
// The layout file at `path` has a desktop (a [Containments][N] group) whose wallpaper
// plugin is ours; false when it cannot be read.
bool plasmaWallpaperChosen(const QString& path);
// Makes the plugin every desktop's wallpaper; false with the reason when plasmashell
// cannot be asked or refuses.
bool usePlasmaWallpaper(QString* why);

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

// The platform while the plugin draws: Qt's screens, windows that never show.
DesktopPlatform makePlasmaPlatform();

} // namespace glimfen
