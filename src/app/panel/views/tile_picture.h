#pragma once
// One tile's picture: the thumbnail filling a 16:9 rounded rectangle, or, without one, the
// style's swatch (background, a radial glow of c2 from the bottom-leading corner and of c1
// from the top-trailing one); over the lower part a gradient to 60 % black; at the bottom
// left the style's name in white over a soft black shadow (80 %, blurred over 2 points),
// shrunk to fit the width (to 75 % at most).

#include <QColor>
#include <QFont>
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
    Q_PROPERTY(QString title MEMBER m_title NOTIFY changed)
    // The title's font before fitting; its pixel size is in points (device-independent).
    Q_PROPERTY(QFont titleFont MEMBER m_titleFont NOTIFY changed)

public:
    explicit TilePicture(QQuickItem* parent = nullptr);
    QString styleId() const { return m_styleId; }
    void setStyleId(const QString& id);
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    void paint(QPainter* painter) override;

    // The smallest share of its size the title shrinks to.
    static constexpr double kTitleMinimumScale = 0.75;
    // The room the title has: the picture's width less 5 points each side.
    double titleRoom() const { return width() - 10; }
    // The scale the title is drawn at: 1, or less until `title` in `font` fits `room`, but
    // not below kTitleMinimumScale.
    static double fittedTitleScale(const QFont& font, const QString& title, double room);
    double fittedTitleScale() const { return fittedTitleScale(m_titleFont, m_title, titleRoom()); }

Q_SIGNALS:
    void changed();

private:
    QString m_styleId;
    QImage m_thumbnail;
    QColor m_bg, m_c1, m_c2;
    QString m_title;
    QFont m_titleFont;
};

} // namespace glimfen
