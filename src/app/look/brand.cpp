/*
 * Turns hexadecimal text into colours and paints the tray icon in code, without an image file. The
 * functions keep no state between calls; the icon's shapes sit in a constant table that one
 * transform scales to the wanted size.
 */
#include "app/look/brand.h"

#include <QPainter>
#include <QPainterPath>

namespace glimfen::Brand {

QColor teal() { return QColor(15, 138, 131); }

QColor hex(const QString& text)
{
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    std::uint64_t value = 0;
    bool ok = !digits.isEmpty();
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const int d = (u >= '0' && u <= '9')   ? u - '0'
                      : (u >= 'a' && u <= 'f') ? u - 'a' + 10
                      : (u >= 'A' && u <= 'F') ? u - 'A' + 10
                                               : -1;
        value = value * 16 + std::uint64_t(d < 0 ? 0 : d);
        // Checking after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (d < 0 || value > 0xFFFFFFFFu) {
            ok = false;
            break;
        }
    }
    if (!ok)
        value = 0;
    // "#0F8A83" gives 15, 138, 131. Short forms are not expanded: "#FFF" is 0x000FFF, so 0, 15,
    // 255. With eight digits the top byte is dropped.
    return QColor(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255));
}

QImage menuBarIcon(int pixels, const QColor& colour)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The design is 18 × 18 points with y upwards: scale, and flip once here.
    const double k = pixels / 18.0;
    // At 36 pixels k is 2, so the design point (3.5, 2.5) lands on (7, 31).
    p.setTransform(QTransform(k, 0, 0, -k, 0, pixels));
    struct Track {
        QPointF from, to;
        QRectF knob;
    };
    // Each track stops 0.9 below its knob; the pen's round cap takes 0.75 of that, leaving a thin
    // gap.
    static const Track tracks[] = {
        {{3.5, 2.5}, {3.5, 9.1}, {2, 10, 3, 3}},
        {{7.5, 5}, {7.5, 13.6}, {6, 14.5, 3, 3}},
        {{11.5, 1.5}, {11.5, 6.6}, {10, 7.5, 3, 3}},
        {{15.5, 4}, {15.5, 11.1}, {14, 12, 3, 3}},
    };
    QColor line = colour;
    line.setAlphaF(0.55f);
    for (const Track& t : tracks) {
        p.setPen(QPen(line, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawLine(t.from, t.to);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(t.knob);
    }
    return image;
}

} // namespace glimfen::Brand
