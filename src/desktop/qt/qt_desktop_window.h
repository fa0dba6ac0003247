#pragma once
// What the desktop windows that are plain Qt windows share (the X11 host's and GNOME's):
// visibility and exposure as Qt has them, the view drawing in the window itself, a frame
// painted on each exposure, and a change of exposure reported to the controller. Each host
// adds how its window is made, placed and shown.

#include <QWindow>

#include "desktop/desktop_window.h"
#include "view/view_surface.h"

namespace glimfen {

class QtDesktopWindow : public QWindow, public WindowHost, public ViewSurface {
public:
    bool isVisible() const override { return QWindow::isVisible(); }
    void withdraw() override { hide(); }
    void close() override;
    bool isExposed() const override { return QWindow::isExposed(); }
    ViewSurface* surface() override { return this; }
    QWindow& window() override { return *this; }

protected:
    // The window goes to the Qt screen of exactly this rectangle, when there is one.
    void moveToScreenOf(const QRect& geometry);
    // A frame at once, where the window can be seen (after a move or a resize).
    void paintIfExposed();
    // Each exposure, before its frame is painted.
    virtual void exposed() {}
    void exposeEvent(QExposeEvent* event) override;

private:
    bool m_exposed = false;
};

} // namespace glimfen
