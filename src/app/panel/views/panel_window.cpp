#include "app/panel/views/panel_window.h"

#include <algorithm>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QScreen>

#include "app/panel/views/thumbnails.h"

Q_LOGGING_CATEGORY(glimfenPanelTiming, "glimfen.panel.timing", QtWarningMsg)
Q_LOGGING_CATEGORY(glimfenPanelFocus, "glimfen.panel.focus", QtWarningMsg)

namespace glimfen {

namespace {
// Space between the tray icon (or the pointer) and the panel.
constexpr int kGap = 4;
// A focus loss this recent counts as the tray click that caused it.
constexpr qint64 kClickWindowMs = 400;
} // namespace

QPoint panelPosition(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& available)
{
    const bool below = anchor.center().y() < screen.center().y();
    int x = anchor.center().x() - size.width() / 2;
    int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

PanelWindow::PanelWindow()
{
    setTitle(QStringLiteral("Glimfen Desktop"));
    // A tool window stays out of the task bar and pager on X11 window managers.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setResizeMode(QQuickView::SizeViewToRootObject);
    setColor(QColor(0, 0, 0, 0));
    connect(this, &QQuickView::statusChanged, this, [this] { fitContent(); });
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        if (m_showing.isValid()) {
            qCDebug(glimfenPanelTiming, "panel shown in %lld ms", m_showing.elapsed());
            m_showing.invalidate();
        }
    });
}

void PanelWindow::fitContent()
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    root->setWidth(width);
    // A row that comes or goes while the panel shows (an offer answered, a note) changes
    // the content's height: the window follows, kept inside its screen.
    connect(root, &QQuickItem::implicitHeightChanged, this, &PanelWindow::fitContent, Qt::UniqueConnection);
    int h = std::max(1, qRound(root->implicitHeight() > 0 ? root->implicitHeight() : root->height()));
    // No taller than the screen's free area: the rows scroll inside (PanelView.qml).
    if (const QScreen* s = screen())
        h = std::min(h, std::max(200, s->availableGeometry().height() - 2 * kGap));
    root->setHeight(h);
    if (h == height())
        return;
    resize(width, h);
    if (isVisible() && screen()) {
        const QRect available = screen()->availableGeometry();
        if (y() + h > available.bottom() + 1)
            setY(std::max(available.top(), available.bottom() + 1 - h));
    }
}

void PanelWindow::showAt(const QRect& anchor)
{
    m_showing.start();
    fitContent();
    QScreen* s = QGuiApplication::screenAt(anchor.center());
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (s) {
        setScreen(s);
        setPosition(panelPosition(anchor, size(), s->geometry(), s->availableGeometry()));
    }
    show();
    raise();
    requestActivate();
}

bool PanelWindow::justHidByFocusLoss() const
{
    return m_hiddenByFocusLoss.isValid() && m_hiddenByFocusLoss.elapsed() < kClickWindowMs;
}

void PanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Only a fresh press closes: the repeats of an Esc held down since before the panel
        // was shown (held, or left down by a tool that sent its release elsewhere) would
        // close every panel opened until the key comes up. The X server repeats a key as a
        // release and a press of one time stamp; Qt tells only when both were queued when
        // it read the release, so the stamp is compared here too.
        const bool repeat = event->isAutoRepeat() || (m_escapeReleased && *m_escapeReleased == event->timestamp());
        if (!repeat)
            hide();
        return;
    }
    if (event->matches(QKeySequence::Quit) ||
        (event->key() == Qt::Key_Q && (event->modifiers() & Qt::ControlModifier))) {
        if (onQuit)
            onQuit();
        return;
    }
    QQuickView::keyPressEvent(event);
}

void PanelWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        m_escapeReleased = event->timestamp();
    QQuickView::keyReleaseEvent(event);
}

bool PanelWindow::event(QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const QWindow* now = QGuiApplication::focusWindow();
        qCDebug(glimfenPanelFocus, "the panel %s the focus (%s; now on %s)",
                event->type() == QEvent::FocusIn ? "has" : "lost", isVisible() ? "shown" : "hidden",
                now ? qUtf8Printable(now->title()) : "no window of ours");
    }
    if (event->type() == QEvent::FocusOut && isVisible()) {
        m_hiddenByFocusLoss.start();
        hide();
    }
    return QQuickView::event(event);
}

namespace {

std::unique_ptr<QQuickView> makePanelWindow(const ShellViews::Setup& setup)
{
    auto window = std::make_unique<PanelWindow>();
    window->onQuit = setup.onQuit;
    loadView(*window, setup, "PanelView.qml", {"panel", "actions"});
    return window;
}

} // namespace

const WindowKind panelWindowKind{
    "panel",
    "the panel's window",
    makePanelWindow,
    [](QQuickView& window, const QRect& anchor) { static_cast<PanelWindow&>(window).showAt(anchor); },
    [](const QQuickView& window) { return static_cast<const PanelWindow&>(window).justHidByFocusLoss(); },
    // The style tiles' pictures go with the view that showed them.
    [] { Thumbnails::release(); },
};

} // namespace glimfen
