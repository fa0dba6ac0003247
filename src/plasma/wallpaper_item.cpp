/*
 * Shows the frames handed over by showFrame() on top of a plain rectangle, and tells the hub when
 * the item gains or loses a window or when its placement or coverage changes. A frame waits in a
 * slot for one picture behind a mutex; update() then makes the scene graph call updatePaintNode(),
 * which empties the slot and turns the picture into a texture. showPlain() goes the same way and
 * takes the frame down again. What the scene graph needs is read under the lock, the rest belongs
 * to the GUI thread.
 */
#include "plasma/wallpaper_item.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>

#include "base/foreign_text.h"
#include "plasma/wallpaper_hub.h"

Q_DECLARE_LOGGING_CATEGORY(glimfenWallpaper)

namespace glimfen::plasma {

WallpaperItem::WallpaperItem(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode() for the item.
    setFlag(ItemHasContents, true);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        emit placementChanged();
        WallpaperHub::placementChanged(*this);
    });
}

WallpaperItem::~WallpaperItem()
{
    // Done here because the base destructor no longer reaches this class's itemChange(). An item
    // that has already left its window is not removed twice.
    if (m_registered)
        WallpaperHub::remove(*this);
}

void WallpaperItem::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    emit coveredChanged();
    WallpaperHub::coverageChanged();
}

void WallpaperItem::setScreenId(const QString& id)
{
    if (id == m_screenId)
        return;
    m_screenId = id;
    emit screenIdChanged();
}

void WallpaperItem::setFailure(const QString& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

int WallpaperItem::settingsParses() const
{
    const WallpaperHub* hub = WallpaperHub::instance();
    return hub ? hub->settingsParses() : 0;
}

QColor WallpaperItem::plainColor() const
{
    QMutexLocker lock(&m_lock);
    return m_plainColour;
}

void WallpaperItem::setPlainColor(const QColor& colour)
{
    {
        // The lock ends before the signal goes out: a slot that reads plainColor() takes the same
        // mutex, which is not recursive, and would hang.
        QMutexLocker lock(&m_lock);
        if (colour == m_plainColour)
            return;
        m_plainColour = colour;
    }
    emit plainColorChanged();
    update();
}

void WallpaperItem::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    // One line a change: how the frames counted so far are told from outside.
    WallpaperHub* hub = WallpaperHub::instance();
    qCInfo(glimfenWallpaper, "glimfen wallpaper: screen %s %s, %lld frames drawn", qUtf8Printable(base::foreignText(m_screenId, 120)),
           running ? "running" : (hub ? hub->stillness(*this) : "still"), static_cast<long long>(m_frames));
    emit runningChanged();
}

void WallpaperItem::showFrame(QImage frame)
{
    {
        QMutexLocker lock(&m_lock);
        // A picture not yet taken is replaced. Two frames before one update raise m_frames by 2,
        // but only the second becomes a texture.
        m_pending = std::move(frame);
        m_plain = false;
    }
    ++m_frames;
    update();
}

void WallpaperItem::showPlain()
{
    {
        QMutexLocker lock(&m_lock);
        m_pending = QImage();
        m_plain = true;
    }
    update();
}

QSGNode* WallpaperItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // A plain rectangle under the frame, which it shows alone while there is none.
    auto* root = static_cast<QSGSimpleRectNode*>(old);
    if (!root)
        root = new QSGSimpleRectNode;
    const QRectF bounds = boundingRect();
    root->setRect(bounds);

    QImage picture;
    bool plain;
    QColor colour;
    {
        QMutexLocker lock(&m_lock);
        picture = std::move(m_pending);
        // Left empty, so that an update for a resize or a new colour finds no picture and keeps
        // the texture it has.
        m_pending = QImage();
        plain = m_plain;
        colour = m_plainColour;
    }
    if (root->color() != colour)
        root->setColor(colour);
    // The rectangle's only child is the frame node appended below, hence the cast.
    auto* frame = static_cast<QSGSimpleTextureNode*>(root->firstChild());
    if (plain) {
        if (frame) {
            root->removeChildNode(frame);
            delete frame;
        }
        return root;
    }
    if (!picture.isNull() && window()) {
        // When no texture can be made, the previous frame stays up.
        if (QSGTexture* texture = window()->createTextureFromImage(picture)) {
            if (!frame) {
                // Given its texture before it joins the tree: the software renderer reads
                // the texture of every node it is told of.
                frame = new QSGSimpleTextureNode;
                // Each setTexture() then frees the texture it replaces, and deleting the node
                // frees the last one.
                frame->setOwnsTexture(true);
                frame->setFiltering(QSGTexture::Linear);
                frame->setTexture(texture);
                frame->setRect(bounds);
                root->appendChildNode(frame);
            } else {
                frame->setTexture(texture);
            }
        }
    }
    // After a resize without a new picture, the old one is stretched to the new bounds.
    if (frame)
        frame->setRect(bounds);
    return root;
}

void WallpaperItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
}

void WallpaperItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void WallpaperItem::watchWindow(QQuickWindow* window)
{
    disconnect(m_screenConnection);
    disconnect(m_exposeConnection);
    if (!window) {
        if (m_registered) {
            // Cleared with the removal, so that the destructor does not repeat it.
            m_registered = false;
            WallpaperHub::remove(*this);
        }
        return;
    }
    auto changed = [this] {
        emit placementChanged();
        WallpaperHub::placementChanged(*this);
    };
    m_screenConnection = connect(window, &QWindow::screenChanged, this, changed);
    m_exposeConnection = connect(window, &QWindow::visibilityChanged, this, changed);
    m_registered = true;
    WallpaperHub::add(*this);
}

} // namespace glimfen::plasma
