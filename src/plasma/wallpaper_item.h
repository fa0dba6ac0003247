#pragma once
// The QML type Wallpaper (import com.glimfen.wallpaper): one screen's animated background
// in another program's Qt Quick scene, plasmashell's desktop in particular. It shows
// the frames of the renderer that the module's desktop controller (WallpaperHub) runs for
// its screen, and a still dark picture when there is none (before the first frame, or
// when the renderer cannot run). Frames reach the scene graph as textures made from the
// pictures the renderer read back: the scene graph's context and state are never touched.
//
// QML tells it one thing: whether a window covers its screen (`covered`), which Plasma's
// task manager knows; the rest (the settings in desktop.json, the screen's own strips,
// the user's pause, locked session, sleeping screens) the controller finds by itself.

#include <QImage>
#include <QMutex>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace glimfen::plasma {

class WallpaperItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Wallpaper)
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString screenId READ screenId NOTIFY screenIdChanged)
    // Frames shown so far (read by tests; not for bindings).
    Q_PROPERTY(qint64 frames READ frames)

public:
    explicit WallpaperItem(QQuickItem* parent = nullptr);
    ~WallpaperItem() override;

    bool covered() const { return m_covered; }
    void setCovered(bool covered);
    // The renderer of this item's screen is drawing frames.
    bool running() const { return m_running; }
    // The stable id of the screen (the key of its stored strips); empty before it has one.
    QString screenId() const { return m_screenId; }

    // Frames shown so far.
    qint64 frames() const { return m_frames; }

    // For the hub and the view.
    void setScreenId(const QString& id);
    void setRunning(bool running);
    // A frame read back (top row first), shown at the next scene-graph update.
    void showFrame(QImage frame);
    // Back to the still dark picture.
    void showDark();

signals:
    void coveredChanged();
    void runningChanged();
    void screenIdChanged();
    // The item's window, its visibility or its screen changed.
    void placementChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void watchWindow(QQuickWindow* window);

    bool m_covered = false;
    bool m_running = false;
    QString m_screenId;
    qint64 m_frames = 0;
    bool m_registered = false;
    QMetaObject::Connection m_screenConnection, m_exposeConnection;

    // Handed from the GUI thread to the scene graph's (render) thread.
    QMutex m_lock;
    QImage m_pending;
    bool m_dark = true;
};

} // namespace glimfen::plasma
