#include "desktop/gnome/gnome_desktop_window.h"

#include <QScreen>

namespace glimfen {

GnomeDesktopWindow::GnomeDesktopWindow(QScreen* screen, const QRect& geometry)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    if (screen)
        setScreen(screen);
    fitScreen(geometry);
}

void GnomeDesktopWindow::fitScreen(const QRect& g)
{
    m_placed = g;
    moveToScreenOf(g);
    setGeometry(g);
    // Read after the move, so the title names the screen the window is on now.
    const QString name = screen() ? screen()->name() : QString();
    setTitle(QString::fromLatin1(gnomeDesktopWindowTitle) + QLatin1Char(' ') + name);
}

void GnomeDesktopWindow::place(const QRect& g)
{
    // The title names the new screen: the extension moves the window there.
    fitScreen(g);
    paintIfExposed();
}

// The extension makes the window fullscreen once the shell shows it. Mutter raises a
// window it makes fullscreen, and a Wayland window enters its stack only in an idle after
// its first frame: a request of ours, however late, may come first and fail an assertion
// of mutter's. Shown again, the window starts as a plain one for the same reason (Qt asks
// a new toplevel for the states it had).
void GnomeDesktopWindow::orderFront()
{
    if (!QWindow::isVisible())
        setWindowStates(Qt::WindowNoState);
    show();
}

} // namespace glimfen
