/*
 * Lays the given bytes out as one row of square cells and draws each as a white glyph, so a
 * glyph's index alone gives its horizontal position in the atlas. The resolution is set on the
 * image before the painter and the metrics are made, since both take the font's pixel size from
 * it.
 */
#include "engine/pictures/glyph_atlas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include "engine/pictures/image_conversion.h"

namespace glimfen::pictures {

namespace {

// 72 dots per inch, so that a point of the font is one pixel of the atlas.
constexpr int kDotsPerMeter72 = 2835;

} // namespace

Image paintGlyphAtlas(std::string_view glyphs)
{
    const int n = int(glyphs.size());
    if (n <= 0)
        return {};
    QImage img = canvas(kGlyphCell * n, kGlyphCell);
    if (img.isNull())
        return {};
    img.setDotsPerMeterX(kDotsPerMeter72);
    img.setDotsPerMeterY(kDotsPerMeter72);
    {
        QPainter p(&img);
        if (!p.isActive())
            return {};
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setWeight(QFont::Normal);
        font.setPointSizeF(0.78 * kGlyphCell); // 49.92
        p.setFont(font);
        p.setPen(QColor(255, 255, 255));
        // Measured against the image, so the advance and height match what is drawn at its
        // resolution.
        const QFontMetricsF fm(p.font(), &img);
        for (int i = 0; i < n; ++i) {
            // Going through unsigned char keeps bytes above 127 from turning negative; they become
            // U+0080 to U+00FF.
            const QString s(QChar(char16_t(static_cast<unsigned char>(glyphs[std::size_t(i)]))));
            const double w = fm.horizontalAdvance(s);
            const double h = fm.height();
            // An advance of 30 leaves 17 pixels on either side, so the glyph of cell 2 starts at
            // 17 + 128 = 145.
            const double left = (kGlyphCell - w) / 2 + double(kGlyphCell) * i;
            const double top = (kGlyphCell - h) / 2;
            // drawText places the baseline, hence the ascent added to the top.
            p.drawText(QPointF(left, top + fm.ascent()), s);
        }
    }
    return toImage(img);
}

} // namespace glimfen::pictures
