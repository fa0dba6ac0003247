#pragma once
// Which screens another program's window covers, from the window manager's view of its
// clients (EWMH): a window covers a screen when it is fullscreen or maximised both ways,
// not minimised, mapped, on the current desktop (or on all of them), and spans at least
// three quarters of the screen (a maximised window leaves panels and its own frame out;
// a window on a neighbouring screen of an overlapping layout covers only its share).
// Event driven: the stacking list and current desktop on the root window, and each
// client's state, desktop and geometry.
//
// The same pass follows the file managers' desktop windows, which draw the desktop's icons
// (icon_windows.h): our windows are kept directly below them (asked of the window manager
// with _NET_RESTACK_WINDOW; without one, the stacking order of the root's children is read
// and changed directly), and an opaque one holding a whole screen covers it. A window
// manager that leaves ours above them (asked, the order stays as it was; or it puts ours
// back each time) is not asked again: ours gives way on their screens while they are there. Whether a
// compositing manager runs (the owner of _NET_WM_CM_S<screen>) is followed through XFixes.

#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <xcb/xcb_ewmh.h>

#include "desktop/platform_sources.h"
#include "desktop/x11/icon_windows.h"

namespace glimfen {

class X11Events;

class EwmhCoverageSource : public QObject, public CoverageSource {
    Q_OBJECT
public:
    explicit EwmhCoverageSource(std::shared_ptr<X11Events> x11);
    ~EwmhCoverageSource() override;
    bool covered(const QRect& geometry) override;
    std::optional<IconCover> iconsOver(const QRect& geometry) override;
    // The rectangles of the covering windows (Qt global coordinates).
    const std::vector<QRect>& covering() const { return m_covering; }

private:
    void scan();
    void keepBelowIcons(const std::vector<StackedDesktop>& stack, bool byWindowManager);
    void giveWay(const std::vector<StackedDesktop>& stack);

    std::shared_ptr<X11Events> m_x11;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ready = false;
    std::vector<xcb_window_t> m_watched;
    std::vector<QRect> m_covering;
    std::vector<StackedDesktop> m_desktops;  // bottom to top
    bool m_compositing = false;
    bool m_compositingSeen = false;  // as of the last change reported
    std::vector<StackedDesktop> m_theirsSeen;  // the icon windows last logged
    xcb_atom_t m_compositorSelection = XCB_ATOM_NONE;
    xcb_atom_t m_wmClass = XCB_ATOM_NONE;
    std::uint8_t m_selectionNotify = 0;  // XFixes' event code, 0 without XFixes
    bool m_followTree = false;           // no client list: the root's children are watched
    // The moves asked for until the order is right, and the desktop windows' order they
    // were asked in (not sent twice for one order); at most five asks in ten seconds, so a
    // window manager that will not have it is not asked in a loop.
    std::vector<Restack> m_asked;
    std::vector<std::uint32_t> m_askedOrder;
    QElapsedTimer m_askedAt;
    int m_asksSince = 0;
    QElapsedTimer m_lastAskAt;
    QTimer m_answerDue;  // a last look once the window manager has had its time to answer
    std::vector<std::uint32_t> m_givenWay;  // their windows ours gives way to
    QTimer m_coalesce;
};

// The rule above, on rectangles: does `window` span at least 3/4 of `screen`?
bool spansScreen(const QRect& window, const QRect& screen);

} // namespace glimfen
