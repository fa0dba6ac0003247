#pragma once
// The QML type Wallpaper (import com.glimfen.wallpaper): one screen's animated background
// in another program's Qt Quick scene, plasmashell's desktop in particular. It shows
// the frames of the renderer that the module's desktop controller (WallpaperHub) runs for
// its screen, and a plain neutral colour when there is none (before the first frame, or
// when the renderer cannot run: `failure` then says why). Frames reach the scene graph as textures made from the
// pictures the renderer drew and read back on the module's render thread: the GUI thread
// only takes the latest one, and the scene graph's context and state are never touched.
//
// QML tells it one thing: whether a window covers its screen (`covered`), which Plasma's
// task manager knows; the rest (the settings in desktop.json, the screen's own strips,
// the user's pause, locked session, sleeping screens) the controller finds by itself.

#include <QColor>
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
    // Why nothing can be drawn, in a sentence with what to do; empty while drawing can go on.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    // The colour shown while there is no frame.
    Q_PROPERTY(QColor plainColor READ plainColor WRITE setPlainColor NOTIFY plainColorChanged)
    // Frames shown so far (read by tests; not for bindings).
    Q_PROPERTY(qint64 frames READ frames)
    // Times the settings file was parsed while the module's items lived (read by tests).
    Q_PROPERTY(int settingsParses READ settingsParses)

public:
    explicit WallpaperItem(QQuickItem* parent = nullptr);
    ~WallpaperItem() override;

    bool covered() const { return m_covered; }
    void setCovered(bool covered);
    // The renderer of this item's screen is drawing frames.
    bool running() const { return m_running; }
    // The stable id of the screen (the key of its stored strips); empty before it has one.
    QString screenId() const { return m_screenId; }
    QString failure() const { return m_failure; }
    QColor plainColor() const;
    void setPlainColor(const QColor& colour);
    // A dark neutral grey: what a desktop shows with nothing on it.
    static constexpr QRgb neutralColour = 0xff3b4045;

    // Frames shown so far.
    qint64 frames() const { return m_frames; }
    int settingsParses() const;

    // For the hub and the view.
    void setScreenId(const QString& id);
    void setRunning(bool running);
    void setFailure(const QString& failure);
    // A frame read back (top row first), shown at the next scene-graph update.
    void showFrame(QImage frame);
    // Back to the plain colour.
    void showPlain();

signals:
    void coveredChanged();
    void runningChanged();
    void screenIdChanged();
    void failureChanged();
    void plainColorChanged();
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
    QString m_failure;
    qint64 m_frames = 0;
    bool m_registered = false;
    QMetaObject::Connection m_screenConnection, m_exposeConnection;

    // Handed from the GUI thread to the scene graph's (render) thread.
    mutable QMutex m_lock;
    QImage m_pending;
    bool m_plain = true;
    QColor m_plainColour = QColor::fromRgb(neutralColour);
};

} // namespace glimfen::plasma
