/*
 * Both ends of a picture's life in Qt: a cleared canvas to paint on, and a copy of its pixels into
 * a plain Image that owns its memory.
 */
#include "engine/pictures/image_conversion.h"

#include <cstring>

namespace glimfen::pictures {

QImage canvas(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds uninitialised pixels, which blending would mix into the picture.
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

Image toImage(const QImage& painted)
{
    if (painted.isNull())
        return {};
    const QImage img = painted.format() == QImage::Format_RGBA8888_Premultiplied
                           ? painted
                           : painted.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Image out;
    out.width = img.width();
    out.height = img.height();
    const std::size_t row = std::size_t(out.width) * 4;
    out.rgba.resize(row * std::size_t(out.height));
    // Copied row by row because a QImage has its own stride, while Image promises packed rows.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + row * std::size_t(y), img.constScanLine(y), row);
    return out;
}

} // namespace glimfen::pictures
