/*
 * Frames are painted straight from Qt's expose events or on request, and a change of exposure is
 * told only after its frame was painted.
 */
#include "desktop/qt/qt_desktop_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace glimfen {

void QtDesktopWindow::close()
{
    hide();
    destroy();
}

void QtDesktopWindow::moveToScreenOf(const QRect& geometry)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry() == geometry) {
            setScreen(s);
            return;
        }
}

void QtDesktopWindow::paintIfExposed()
{
    if (onPaint && QWindow::isExposed())
        onPaint();
}

void QtDesktopWindow::exposeEvent(QExposeEvent*)
{
    const bool nowExposed = QWindow::isExposed();
    if (nowExposed) {
        exposed();
        if (onPaint)
            onPaint();
    }
    // Expose events that repeat the same state may repaint but tell nothing; only a flip against
    // m_exposed does.
    if (nowExposed != m_exposed) {
        m_exposed = nowExposed;
        if (onExposureChanged)
            onExposureChanged();
    }
}

} // namespace glimfen
