/*
 * Keeps the editor's window exactly as large as its QML content and brings it to the front on
 * request. The content's implicit height drives the size: each change of it runs fitContent(),
 * which pins the window's minimum and maximum to the new size. The table row at the end ties
 * creation and showing together for the code that manages the windows.
 */
#include "app/strips/views/strips_window.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

namespace glimfen {

StripsWindow::StripsWindow()
{
    setTitle(QStringLiteral("Edge Strips"));
    setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setResizeMode(QQuickView::SizeViewToRootObject);
    // Fixed in size, the height following the content as strips are switched on and off.
    connect(this, &QQuickView::statusChanged, this, [this] {
        // There is no root object until the QML has loaded, so the height can be followed only
        // from here.
        if (QQuickItem* root = rootObject()) {
            connect(root, &QQuickItem::implicitHeightChanged, this, [this] { fitContent(); });
            fitContent();
        }
    });
}

void StripsWindow::fitContent()
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    const QSize s(qRound(root->implicitWidth()), qRound(root->implicitHeight()));
    root->setHeight(s.height());
    setMinimumSize(s);
    setMaximumSize(s);
    resize(s);
}

void StripsWindow::present()
{
    // Centred once per window object, so a window the user has moved stays where it was put when
    // shown again.
    if (!m_placed) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect a = s->availableGeometry();
            setPosition(a.center() - QPoint(width() / 2, height() / 2));
        }
        m_placed = true;
    }
    show();
    raise();
    requestActivate();
}

namespace {

std::unique_ptr<QQuickView> makeStripsWindow(const ShellViews::Setup& setup)
{
    auto window = std::make_unique<StripsWindow>();
    loadView(*window, setup, "StripsView.qml", {"editor", "actions"});
    return window;
}

} // namespace

// The cast in the show function holds only for windows made by makeStripsWindow, so the two must
// stay paired in this row.
const WindowKind stripsWindowKind{
    "strips",
    "the editor's window",
    makeStripsWindow,
    [](QQuickView& window, const QRect&) { static_cast<StripsWindow&>(window).present(); },
};

} // namespace glimfen
