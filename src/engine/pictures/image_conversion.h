#pragma once
// Inside the pictures only: the QImage a picture is painted on, and its hand-over as a
// plain Image. Nothing outside engine/pictures includes Qt.

#include <QImage>

#include "engine/image.h"

namespace glimfen::pictures {

// A transparent canvas of w x h pixels, premultiplied RGBA8888 (top row first).
QImage canvas(int w, int h);
// The pixels of a painted canvas; an empty Image when the canvas is null.
Image toImage(const QImage& painted);

} // namespace glimfen::pictures
