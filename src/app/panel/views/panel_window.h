#pragma once
// The panel's window: frameless, out of the task bar, 360 points wide with the height of
// its content, shown next to the tray icon (below it, or above it when the icon is in the
// lower half of its screen), or at the pointer where the tray gives no place, and always
// inside the screen's available area. It hides when it loses focus and on Esc; Ctrl+Q in
// it quits the program.

#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QQuickView>
#include <QRect>

#include "app/views/window_kind.h"

namespace glimfen {

// Where a window of `size` goes for an anchor (the tray icon's rectangle, or a 1 × 1
// rectangle at the pointer) on a screen of `screen` with `available` free of panels:
// centred on the anchor horizontally, below it when the anchor is in the upper half of
// the screen, else above it, then moved inside `available`.
QPoint panelPosition(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& available);

class PanelWindow final : public QQuickView {
public:
    static constexpr int width = 360;

    PanelWindow();

    // Shows the window at the anchor (see panelPosition), raised and focused.
    void showAt(const QRect& anchor);
    // The window hid itself because it lost focus within the last moment: a click on the
    // tray icon that took the focus away meant "close", not "close and open again".
    bool justHidByFocusLoss() const;

    std::function<void()> onQuit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitContent();
    QElapsedTimer m_hiddenByFocusLoss;
    QElapsedTimer m_showing;  // from showAt() to the first frame on the screen
    std::optional<quint64> m_escapeReleased; // the time stamp of Esc's last release
};

// The panel's row of the window table ("panel"): PanelView.qml over the models "panel" and
// "actions", shown at the anchor; its style tiles' pictures go with it.
extern const WindowKind panelWindowKind;

} // namespace glimfen
