#include "desktop/gnome/gnome_desktop_window.h"

#include <QGuiApplication>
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
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry() == g) {
            setScreen(s);
            break;
        }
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
    if (onPaint && QWindow::isExposed())
        onPaint();
}

void GnomeDesktopWindow::orderFront()
{
    showFullScreen();
}

void GnomeDesktopWindow::close()
{
    hide();
    destroy();
}

void GnomeDesktopWindow::exposeEvent(QExposeEvent*)
{
    const bool exposed = QWindow::isExposed();
    if (exposed && onPaint)
        onPaint();
    if (exposed != m_exposed) {
        m_exposed = exposed;
        if (onExposureChanged)
            onExposureChanged();
    }
}

} // namespace glimfen
