#pragma once
// Which screens another program's window covers, from the window manager's view of its
// clients (EWMH): a window covers a screen when it is fullscreen or maximised both ways,
// not minimised, mapped, on the current desktop (or on all of them), and spans at least
// three quarters of the screen (a maximised window leaves panels and its own frame out;
// a window on a neighbouring screen of an overlapping layout covers only its share).
// Event driven: the stacking list and current desktop on the root window, and each
// client's state, desktop and geometry.

#include <memory>
#include <vector>

#include <QObject>
#include <QRect>
#include <QTimer>
#include <xcb/xcb_ewmh.h>

#include "desktop/platform_sources.h"

namespace glimfen {

class X11Events;

class EwmhCoverageSource : public QObject, public CoverageSource {
    Q_OBJECT
public:
    explicit EwmhCoverageSource(std::shared_ptr<X11Events> x11);
    ~EwmhCoverageSource() override;
    bool covered(const QRect& geometry) override;
    // The rectangles of the covering windows (Qt global coordinates).
    const std::vector<QRect>& covering() const { return m_covering; }

private:
    void scan();

    std::shared_ptr<X11Events> m_x11;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ready = false;
    std::vector<xcb_window_t> m_watched;
    std::vector<QRect> m_covering;
    QTimer m_coalesce;
};

// The rule above, on rectangles: does `window` span at least 3/4 of `screen`?
bool spansScreen(const QRect& window, const QRect& screen);

} // namespace glimfen
