/*
 * Fits a frameless OpenGL window that takes no focus to a screen's rectangle and shows it
 * fullscreen there.
 */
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
    // Fullscreen again, on the new screen's output.
    fitScreen(g);
    // A window not shown yet stays hidden here; orderFront shows it.
    if (QWindow::isVisible())
        showFullScreen();
    paintIfExposed();
}

void GnomeDesktopWindow::orderFront()
{
    showFullScreen();
}

} // namespace glimfen
