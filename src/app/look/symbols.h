#pragma once
// The panel's symbols: "NAME?COLOUR", a monochrome symbol from the icons (compiled into the
// views' library) tinted with the colour; "app", the application's icon.

#include <QImage>
#include <QSize>
#include <QString>

namespace glimfen {

// The symbol at the requested size (36 x 36 when none is given); *size gets its size.
QImage drawSymbol(const QString& id, const QSize& requested, QSize* size = nullptr);

} // namespace glimfen
