#pragma once
// What the QML views need from C++ beyond the models: the accent colours for the current
// appearance, tinted symbols, the style thumbnails and the tile picture, and the panel's
// four actions. All of it is registered under the QML module name "Glimfen".

#include <functional>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QQuickPaintedItem>
#include <QString>

class QQmlEngine;

namespace glimfen {

// The accent colours for the desktop's appearance ("Brand" in QML).
class BrandColours final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor tealText READ tealText NOTIFY darkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    // The panel's own surface colours for the appearance.
    Q_PROPERTY(QColor window READ window NOTIFY darkChanged)
    Q_PROPERTY(QColor text READ text NOTIFY darkChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY darkChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY darkChanged)
    Q_PROPERTY(QColor control READ control NOTIFY darkChanged)

public:
    explicit BrandColours(bool dark) : m_dark(dark) {}
    QColor teal() const;
    QColor tealText() const;
    bool dark() const { return m_dark; }
    QColor window() const { return m_dark ? QColor(40, 40, 43) : QColor(239, 239, 239); }
    QColor text() const { return m_dark ? QColor(236, 236, 236) : QColor(28, 28, 30); }
    QColor secondaryText() const { return m_dark ? QColor(160, 160, 166) : QColor(108, 108, 114); }
    QColor separator() const { return m_dark ? QColor(70, 70, 74) : QColor(205, 205, 208); }
    QColor control() const { return m_dark ? QColor(62, 62, 66) : QColor(250, 250, 250); }
    void setDark(bool dark);
    Q_INVOKABLE static QColor hex(const QString& text);

Q_SIGNALS:
    void darkChanged();

private:
    bool m_dark;
};

// The panel's actions, filled by the shell ("actions" in the panel view).
class PanelActions final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saverAvailable READ saverAvailable CONSTANT)

public:
    std::function<void()> onStrips, onSaver, onUpdates, onQuit, onOpenPanel;
    bool saverAvailable() const { return bool(onSaver); }
    Q_INVOKABLE void strips() { run(onStrips); }
    Q_INVOKABLE void saver() { run(onSaver); }
    Q_INVOKABLE void updates() { run(onUpdates); }
    Q_INVOKABLE void quit() { run(onQuit); }
    // The editor's "Back to Settings".
    Q_INVOKABLE void openPanel() { run(onOpenPanel); }

private:
    static void run(const std::function<void()>& f)
    {
        if (f)
            f();
    }
};

// The style thumbnails "style-" + id + ".jpg" in the resources' thumbs/ folder, loaded
// once per process; a missing or unreadable file is looked up again next time.
class Thumbnails {
public:
    static QImage find(const QString& styleId);
    // Where the thumbnails are looked for (tests point it elsewhere).
    static void setFolder(const QString& folder);
    static QString folder();
};

// One tile's picture: the thumbnail filling a 16:9 rounded rectangle, or, without one, the
// style's swatch (background, a radial glow of c2 from the bottom-leading corner and of c1
// from the top-trailing one); over the lower part a gradient to 60 % black.
class TilePicture : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString styleId READ styleId WRITE setStyleId NOTIFY changed)
    Q_PROPERTY(QColor bg MEMBER m_bg NOTIFY changed)
    Q_PROPERTY(QColor c1 MEMBER m_c1 NOTIFY changed)
    Q_PROPERTY(QColor c2 MEMBER m_c2 NOTIFY changed)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY changed)

public:
    explicit TilePicture(QQuickItem* parent = nullptr);
    QString styleId() const { return m_styleId; }
    void setStyleId(const QString& id);
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QString m_styleId;
    QImage m_thumbnail;
    QColor m_bg, m_c1, m_c2;
};

// "image://symbol/NAME?COLOUR": a monochrome symbol from the icons, tinted; "app" is the
// application's icon.
class SymbolProvider final : public QQuickImageProvider {
public:
    SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;
};

// Registers the types above with the QML engine ("import Glimfen").
void registerPanelTypes(QQmlEngine& engine, BrandColours& brand);

} // namespace glimfen
