#include "app/views/shell_views.h"

#include <algorithm>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAccessible>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include "app/look/views/brand_colours.h"
#include "app/look/views/symbol_provider.h"
#include "app/panel/panel_actions.h"
#include "app/panel/panel_model.h"
#include "app/panel/views/panel_window.h"
#include "app/panel/views/thumbnails.h"
#include "app/strips/strips_model.h"
#include "app/strips/views/strips_window.h"

Q_LOGGING_CATEGORY(glimfenViews, "glimfen.views", QtInfoMsg)
// Off unless asked for: where each named control of a shown window is, for the end-to-end
// tests that click them with the desktop's own pointer.
Q_LOGGING_CATEGORY(glimfenViewItems, "glimfen.views.items", QtWarningMsg)

namespace glimfen {

namespace {

// Whether a window of Qt Quick's exists already (the web page's, which draws with OpenGL).
bool quickWindowsExist()
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWindow* w) { return qobject_cast<QQuickWindow*>(w) != nullptr; });
}

// The visible items with an accessible name under `item`: name, whether it is a control
// (not a text or a heading) and its rectangle in the window's content coordinates.
void collectNamedItems(QQuickItem* item, QJsonArray& out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->width() > 0 && item->height() > 0) {
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item)) {
            const QString name = a->text(QAccessible::Name);
            if (!name.isEmpty() && a->object() == item) {
                const QRect r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
                const QAccessible::Role role = a->role();
                const bool control = role != QAccessible::StaticText && role != QAccessible::Heading &&
                                     role != QAccessible::Client && role != QAccessible::Pane;
                out.append(QJsonObject{{QStringLiteral("name"), name},
                                       {QStringLiteral("control"), control},
                                       {QStringLiteral("rect"), QJsonArray{r.x(), r.y(), r.width(), r.height()}}});
            }
        }
    }
    for (QQuickItem* child : item->childItems())
        collectNamedItems(child, out);
}

// Logs the window's named controls whenever they changed since its last frame: one JSON
// line, with the window's title and its decoration's margins (where the content starts in
// what the compositor places).
void logItemsOnFrames(QQuickWindow& window)
{
    if (!glimfenViewItems().isDebugEnabled())
        return;
    auto last = std::make_shared<QByteArray>();
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, last] {
        QJsonArray items;
        collectNamedItems(window.contentItem(), items);
        const QMargins m = window.frameMargins();
        const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("window"), window.title()},
                                                          {QStringLiteral("margins"), QJsonArray{m.left(), m.top()}},
                                                          {QStringLiteral("size"), QJsonArray{window.width(), window.height()}},
                                                          {QStringLiteral("items"), items}})
                                    .toJson(QJsonDocument::Compact);
        if (line != *last) {
            *last = line;
            qCDebug(glimfenViewItems, "view items %s", line.constData());
        }
    });
}

class QuickViews final : public ShellViews {
public:
    explicit QuickViews(const Setup& setup) : m_setup(setup), m_brand(setup.dark)
    {
        // The panel and the editor are drawn by Qt Quick's software renderer: no GL
        // context of their own (tens of megabytes on a software driver), nothing of the
        // driver's left behind when they are released, and they show where OpenGL does
        // not run. The choice holds for every Qt Quick window of the process: once a web
        // page's window exists, the views draw as it does. QT_QUICK_BACKEND, when set (the
        // desktop sets it where it has no GL context), chooses.
        const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
        if (backend.isEmpty() && !quickWindowsExist()) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            m_software = true;
        } else {
            m_software = backend == "software";
        }
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        BrandColours::provide(&m_brand);
        for (QTimer* timer : {&m_panelRelease, &m_stripsRelease}) {
            timer->setSingleShot(true);
            timer->setInterval(releaseAfterMs);
            QObject::connect(timer, &QTimer::timeout, [this] { releaseClosed(); });
        }
    }
    ~QuickViews() override
    {
        m_panelRelease.stop();
        m_stripsRelease.stop();
        m_panel.reset();
        m_strips.reset();
        BrandColours::provide(nullptr);
    }

    QWindow* panel() const override { return m_panel.get(); }
    QWindow* strips() const override { return m_strips.get(); }

    QWindow& makePanel() override
    {
        if (!m_panel) {
            m_panel = std::make_unique<PanelWindow>();
            m_panel->onQuit = m_setup.onQuit;
            prepareEngine(*m_panel->engine());
            m_panel->setInitialProperties(
                {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(m_setup.panel)},
                 {QStringLiteral("actions"), QVariant::fromValue<QObject*>(m_setup.actions)}});
            m_panel->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/PanelView.qml")));
            releaseWhenClosed(*m_panel, m_panelRelease);
            logItemsOnFrames(*m_panel);
        }
        return *m_panel;
    }

    void showPanelAt(const QRect& anchor) override
    {
        makePanel();
        m_panel->showAt(anchor);
    }

    bool panelJustHidByFocusLoss() const override { return m_panel && m_panel->justHidByFocusLoss(); }

    void presentStrips() override
    {
        if (!m_strips) {
            StripsModel& editor = m_setup.strips();
            m_strips = std::make_unique<StripsWindow>();
            prepareEngine(*m_strips->engine());
            m_strips->setInitialProperties(
                {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(&editor)},
                 {QStringLiteral("actions"), QVariant::fromValue<QObject*>(m_setup.actions)}});
            m_strips->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/StripsView.qml")));
            releaseWhenClosed(*m_strips, m_stripsRelease);
            logItemsOnFrames(*m_strips);
        }
        m_strips->present();
    }

private:
    // Released windows are made again when next shown. Only on the software renderer:
    // making a GL-drawn view again after releasing one crashed inside Mesa's software
    // driver, so with OpenGL (beside a web page drawn with it) they are kept.
    void releaseWhenClosed(QWindow& window, QTimer& timer)
    {
        if (!m_software)
            return;
        QObject::connect(&window, &QWindow::visibleChanged, &timer, [&timer](bool visible) {
            if (visible)
                timer.stop();
            else
                timer.start();
        });
    }

    void releaseClosed()
    {
        bool released = false;
        if (m_panel && !m_panel->isVisible() && !m_panelRelease.isActive()) {
            m_panel.reset();
            // The style tiles' pictures go with the view that showed them.
            Thumbnails::release();
            released = true;
            qCInfo(glimfenViews, "the panel's window was released");
        }
        if (m_strips && !m_strips->isVisible() && !m_stripsRelease.isActive()) {
            m_strips.reset();
            released = true;
            qCInfo(glimfenViews, "the editor's window was released");
        }
#ifdef __GLIBC__
        // A QML engine frees many small blocks: hand the free pages back to the system.
        if (released)
            malloc_trim(0);
#endif
        if (released && !m_panel && !m_strips && m_setup.onReleased)
            m_setup.onReleased();
    }

    Setup m_setup;
    BrandColours m_brand;
    bool m_software = false; // drawn by Qt Quick's software renderer
    // Before the windows: a window hides as it is destroyed, which would start its timer.
    QTimer m_panelRelease;
    QTimer m_stripsRelease;
    std::unique_ptr<PanelWindow> m_panel;
    std::unique_ptr<StripsWindow> m_strips;
};

} // namespace

std::unique_ptr<ShellViews> makeShellViews(const ShellViews::Setup& setup)
{
    return std::make_unique<QuickViews>(setup);
}

} // namespace glimfen
