#include "desktop/gnome/gnome_desktop_window.h"

#include <QScreen>
#include <QTimer>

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
    const QString name = screen() ? screen()->name() : QString();
    setTitle(QString::fromLatin1(gnomeDesktopWindowTitle) + QLatin1Char(' ') + name);
}

void GnomeDesktopWindow::place(const QRect& g)
{
    // Fullscreen again, on the new screen's output.
    fitScreen(g);
    if (QWindow::isVisible())
        showFullScreen();
    paintIfExposed();
}

// Mutter raises a window as it makes it fullscreen; asked before the window's first frame,
// when a Wayland window is not stacked yet, it fails an assertion. So the window shows
// first, and turns fullscreen once its first frame is there.
void GnomeDesktopWindow::orderFront()
{
    if (m_framed)
        showFullScreen();
    else
        show();
}

void GnomeDesktopWindow::exposed()
{
    if (m_framed)
        return;
    m_framed = true;
    // After this exposure's frame, which the caller paints next.
    QTimer::singleShot(0, this, [this] {
        if (QWindow::isVisible())
            showFullScreen();
    });
}

} // namespace glimfen
