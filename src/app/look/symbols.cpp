/*
 * Draws a named symbol into a fresh transparent image. The id is split at its first "?" into name
 * and colour; "app" is composed from the Brand drawing code, while other names are looked up as
 * SVG resources and tinted. A name without a valid SVG gives a fully transparent image of the same
 * size.
 */
#include "app/look/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "app/look/brand.h"

namespace glimfen {

QImage drawSymbol(const QString& id, const QSize& requested, QSize* size)
{
    const int q = id.indexOf(QLatin1Char('?'));
    const QString name = q < 0 ? id : id.left(q);
    const QColor colour = q < 0 ? QColor(Qt::black) : QColor(id.mid(q + 1));
    // A width or height of zero or less counts as no request.
    const QSize out = requested.isValid() && !requested.isEmpty() ? requested : QSize(36, 36);
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("app")) {
        // The application's icon: the tray design, light, on an accent rounded square.
        QPainterPath square;
        square.addRoundedRect(QRectF(QPointF(0, 0), out), out.width() * 0.22, out.height() * 0.22);
        p.fillPath(square, Brand::teal());
        // At 36 pixels the inner icon is 25 wide (25.92 cut down), placed 5.5 from the left.
        const int inner = int(out.width() * 0.72);
        p.drawImage(QPointF((out.width() - inner) / 2.0, (out.height() - inner) / 2.0),
                    Brand::menuBarIcon(inner, QColor(255, 255, 255)));
    } else {
        QSvgRenderer svg(QStringLiteral(":/glimfen/icons/") + name + QStringLiteral(".svg"));
        if (svg.isValid()) {
            svg.render(&p, QRectF(QPointF(0, 0), out));
            // Tint: keep the symbol's coverage, take the colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), colour);
        }
    }
    // The return value is formed before p is destroyed, so painting has to end here first.
    p.end();
    if (size)
        *size = out;
    return image;
}

} // namespace glimfen
