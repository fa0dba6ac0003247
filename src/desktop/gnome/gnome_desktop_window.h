#pragma once
// The window of one screen on GNOME on Wayland: a plain xdg-toplevel (Qt's own Wayland
// platform) titled with the marker our GNOME Shell extension looks for and its screen's
// name (the connector: "glimfen-desktop-background DP-1"). The extension makes it
// fullscreen on that monitor, keeps the window itself out of sight and out of every list,
// and shows a clone of it inside that monitor's background, so clicks reach the desktop.

#include "desktop/qt/qt_desktop_window.h"

namespace glimfen {

// The title the extension recognises a desktop window by (among the windows of the
// client it started), before a space and the screen's name.
inline constexpr char gnomeDesktopWindowTitle[] = "glimfen-desktop-background";

class GnomeDesktopWindow final : public QtDesktopWindow {
public:
    GnomeDesktopWindow(QScreen* screen, const QRect& geometry);

    void place(const QRect& geometry) override;
    // The screen's rectangle it was placed on (Wayland tells a client nothing of where its
    // window is).
    QRect geometry() const override { return m_placed; }
    void orderFront() override;

private:
    void fitScreen(const QRect& geometry);
    QRect m_placed;
};

} // namespace glimfen
