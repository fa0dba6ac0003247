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
#include <QQuickView>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include "app/look/views/brand_colours.h"
#include "app/look/views/symbol_provider.h"
#include "app/views/window_kind.h"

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
        // The windows are drawn by Qt Quick's software renderer: no GL context of their
        // own (tens of megabytes on a software driver), nothing of the driver's left behind
        // when they are released, and they show where OpenGL does not run. The choice holds
        // for every Qt Quick window of the process: once a web page's window exists, the
        // views draw as it does. QT_QUICK_BACKEND, when set (the desktop sets it where it has
        // no GL context), chooses.
        const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
        if (backend.isEmpty() && !quickWindowsExist()) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            m_software = true;
        } else {
            m_software = backend == "software";
        }
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        BrandColours::provide(&m_brand);
        for (const WindowKind* kind : windowTable()) {
            auto slot = std::make_unique<Slot>();
            slot->kind = kind;
            slot->release.setSingleShot(true);
            slot->release.setInterval(releaseAfterMs);
            QObject::connect(&slot->release, &QTimer::timeout, [this] { releaseClosed(); });
            m_slots.push_back(std::move(slot));
        }
    }
    ~QuickViews() override
    {
        for (auto& slot : m_slots)
            slot->release.stop();
        for (auto& slot : m_slots)
            slot->window.reset();
        BrandColours::provide(nullptr);
    }

    QWindow* window(std::string_view id) const override
    {
        const Slot* slot = find(id);
        return slot ? slot->window.get() : nullptr;
    }

    QWindow* make(std::string_view id) override
    {
        Slot* slot = find(id);
        if (!slot)
            return nullptr;
        if (!slot->window) {
            slot->window = slot->kind->make(m_setup);
            releaseWhenClosed(*slot->window, slot->release);
            logItemsOnFrames(*slot->window);
        }
        return slot->window.get();
    }

    void show(std::string_view id, const QRect& anchor) override
    {
        Slot* slot = find(id);
        if (!slot)
            return;
        make(id);
        slot->kind->show(*slot->window, anchor);
    }

    bool justHidByFocusLoss(std::string_view id) const override
    {
        const Slot* slot = find(id);
        return slot && slot->window && slot->kind->justHidByFocusLoss &&
               slot->kind->justHidByFocusLoss(*slot->window);
    }

    std::vector<QWindow*> windows() const override
    {
        std::vector<QWindow*> out;
        for (const auto& slot : m_slots)
            if (slot->window)
                out.push_back(slot->window.get());
        return out;
    }

private:
    struct Slot {
        const WindowKind* kind = nullptr;
        // Before the window: a window hides as it is destroyed, which would start its timer.
        QTimer release;
        std::unique_ptr<QQuickView> window;
    };

    Slot* find(std::string_view id) const
    {
        for (const auto& slot : m_slots)
            if (id == slot->kind->id)
                return slot.get();
        return nullptr;
    }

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
        for (auto& slot : m_slots) {
            if (slot->window && !slot->window->isVisible() && !slot->release.isActive()) {
                slot->window.reset();
                if (slot->kind->released)
                    slot->kind->released();
                released = true;
                qCInfo(glimfenViews, "%s was released", slot->kind->logName);
            }
        }
#ifdef __GLIBC__
        // A QML engine frees many small blocks: hand the free pages back to the system.
        if (released)
            malloc_trim(0);
#endif
        if (released && windows().empty() && m_setup.onReleased)
            m_setup.onReleased();
    }

    Setup m_setup;
    BrandColours m_brand;
    bool m_software = false; // drawn by Qt Quick's software renderer
    std::vector<std::unique_ptr<Slot>> m_slots; // one per row of the window table
};

} // namespace

void loadView(QQuickView& window, const ShellViews::Setup& setup, const char* qml,
              std::initializer_list<const char*> properties)
{
    prepareEngine(*window.engine());
    QVariantMap initial;
    for (const char* name : properties)
        initial.insert(QString::fromLatin1(name), QVariant::fromValue<QObject*>(setup.model(name)));
    window.setInitialProperties(initial);
    window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/") + QString::fromLatin1(qml)));
}

std::unique_ptr<ShellViews> makeShellViews(const ShellViews::Setup& setup)
{
    return std::make_unique<QuickViews>(setup);
}

} // namespace glimfen
