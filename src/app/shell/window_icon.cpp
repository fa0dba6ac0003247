#include "app/shell/window_icon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "base/resource_path.h"

namespace glimfen {

namespace {

// The windows' icon, drawn here from the copy among the program's resources (the icon
// theme's is the same picture). A QIcon of an SVG file, the theme's included, needs Qt's SVG
// icon plugin (a package of its own on Debian 13); without it Qt reads the file's format by
// trying every image plugin it has, loading Qt Pdf and Qt Network for nothing, and shows
// no icon.
QIcon drawnWindowIcon()
{
    QIcon icon;
    QSvgRenderer svg(QString::fromStdString(base::findResource("icons/glimfen-desktop.svg")));
    if (!svg.isValid())
        return icon;
    for (int px : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

void useWindowIcon()
{
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(drawnWindowIcon());
}

} // namespace glimfen
