#pragma once
// One tile's picture: the thumbnail filling a 16:9 rounded rectangle, or, without one, the
// style's swatch (background, a radial glow of c2 from the bottom-leading corner and of c1
// from the top-trailing one); over the lower part a gradient to 60 % black.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace glimfen {

class TilePicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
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

} // namespace glimfen
