#pragma once
// The window of one screen on X11: a top-level window of EWMH type desktop, kept below
// everything, on every virtual desktop, out of task bars and pagers, with an empty input
// shape (clicks and the pointer reach the desktop below) and no focus. It covers exactly
// its screen and is black until the first frame is shown. Everything X11-specific of the
// desktop windows is in this class (on Wayland, wayland/layer_surface_host.h).

#include "desktop/qt/qt_desktop_window.h"

namespace glimfen {

class X11DesktopWindow final : public QtDesktopWindow {
public:
    X11DesktopWindow(QScreen* screen, const QRect& geometry);
    ~X11DesktopWindow() override;

    void place(const QRect& geometry) override;
    QRect geometry() const override;
    void orderFront() override;

protected:
    void exposed() override { passInputThroughFrame(); }

private:
    void setDesktopAtoms();
    void passInputThroughFrame();
    unsigned m_shapedFrame = 0;  // the window manager's frame given an empty input shape
    int m_shapeRetries = 0;      // looks taken since the frame was last shaped
};

} // namespace glimfen
