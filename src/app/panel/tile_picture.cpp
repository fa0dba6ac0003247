/*
 * Draws a style's tile in layers inside a rounded clip: the thumbnail or the colour swatch, then
 * the shade. The thumbnail is looked up when the style id is set, so painting only uses what the
 * item already holds.
 */
#include "app/panel/tile_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "app/panel/thumbnails.h"

namespace glimfen {

TilePicture::TilePicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The colours are MEMBER properties without setters here; their generated writes emit
    // changed(), and this connection turns that into a repaint.
    connect(this, &TilePicture::changed, this, [this] { update(); });
}

void TilePicture::setStyleId(const QString& id)
{
    m_styleId = id;
    m_thumbnail = Thumbnails::find(id);
    Q_EMIT changed();
}

void TilePicture::paint(QPainter* p)
{
    const QRectF r(0, 0, width(), height());
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(r, 5, 5);
    p->setClipPath(clip);
    if (!m_thumbnail.isNull()) {
        // Resized to fill: cropped to the tile's aspect ratio around the centre.
        const QSizeF s = QSizeF(m_thumbnail.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        // A 400 × 300 picture on a 160 × 90 tile becomes 160 × 120 and starts at y = -15; the clip
        // cuts 15 off at top and bottom.
        p->drawImage(QRectF((r.width() - s.width()) / 2, (r.height() - s.height()) / 2, s.width(), s.height()),
                     m_thumbnail);
    } else {
        p->fillRect(r, m_bg);
        auto glow = [&](QPointF centre, double radius, QColor colour, double alpha) {
            QRadialGradient g(centre, radius);
            QColor inner = colour;
            inner.setAlphaF(float(alpha));
            QColor outer = colour;
            outer.setAlphaF(0);
            g.setColorAt(0, inner);
            g.setColorAt(1, outer);
            p->fillRect(r, g);
        };
        glow(r.bottomLeft(), 60, m_c2, 0.9);
        glow(r.topRight(), 45, m_c1, 0.8);
    }
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    // Clear down to 60 % of the height, then darkening to alpha 153 of 255, which is 0.6.
    shade.setColorAt(0.6, QColor(0, 0, 0, 0));
    shade.setColorAt(1.0, QColor(0, 0, 0, 153));
    p->fillRect(r, shade);
}

} // namespace glimfen
