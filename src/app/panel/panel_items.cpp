/*
 * Supplies the panel's QML with colours, thumbnails, tile pictures and tinted symbols.
 * registerPanelTypes connects it to an engine: the types are registered once per process, while
 * each call passes on the shared brand object and adds a new symbol provider. A TilePicture
 * fetches its thumbnail when its style id is set, so painting only draws what it already holds.
 * The thumbnail folder and cache are shared by the whole process and have no lock, so they belong
 * to one thread.
 */
#include "app/panel/panel_items.h"

#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QRadialGradient>
#include <QSvgRenderer>

#include "app/look/brand.h"
#include "base/resource_path.h"
#include "app/strips/screen_tile.h"

namespace glimfen {

QColor BrandColours::teal() const { return Brand::teal(); }
QColor BrandColours::tealText() const { return Brand::tealText(m_dark); }
QColor BrandColours::hex(const QString& text) { return Brand::hex(text); }

// One signal is enough for all the properties that depend on the appearance, because their getters
// compute the colour from m_dark on each read.
void BrandColours::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

namespace {

// Empty means not looked up yet; folder() fills it on first use.
QString& thumbFolder()
{
    static QString folder;
    return folder;
}

std::map<QString, QImage>& thumbCache()
{
    static std::map<QString, QImage> cache;
    return cache;
}

// The resources' folder, found relative to the program (base/resource_path.h).
QString resourceFolder(const QString& name)
{
    return QString::fromStdString(base::findResource(name.toStdString()));
}

} // namespace

void Thumbnails::setFolder(const QString& folder)
{
    // The cache is keyed by style id alone, so it must be emptied with the folder, or find() would
    // go on returning pictures from the old one.
    thumbFolder() = folder;
    thumbCache().clear();
}

QString Thumbnails::folder()
{
    // A successful lookup is kept for later calls; an empty result is tried again on each call.
    if (thumbFolder().isEmpty())
        thumbFolder() = resourceFolder(QStringLiteral("thumbs"));
    return thumbFolder();
}

QImage Thumbnails::find(const QString& styleId)
{
    auto& cache = thumbCache();
    if (const auto it = cache.find(styleId); it != cache.end())
        return it->second;
    const QString dir = folder();
    // The id becomes part of a file name, so one with a slash is refused: it could lead into
    // another folder. Without a folder the path would start at the file system's root.
    if (dir.isEmpty() || styleId.contains(QLatin1Char('/')))
        return QImage();
    QImage image(dir + QStringLiteral("/style-") + styleId + QStringLiteral(".jpg"));
    if (!image.isNull())
        cache.emplace(styleId, image);
    return image;
}

TilePicture::TilePicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // bg, c1 and c2 are written straight to their members without a setter, so their change signal
    // is what triggers the repaint.
    connect(this, &TilePicture::changed, this, [this] { update(); });
}

void TilePicture::setStyleId(const QString& id)
{
    m_styleId = id;
    // Loaded before the signal, because hasThumbnail is announced by the same signal and must
    // already be right when QML reads it.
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
        // A 400×300 picture in a 160×90 tile scales to 160×120 and is drawn at y = -15, so the
        // clip cuts 15 pixels off the top and the bottom.
        p->drawImage(QRectF((r.width() - s.width()) / 2, (r.height() - s.height()) / 2, s.width(), s.height()),
                     m_thumbnail);
    } else {
        p->fillRect(r, m_bg);
        // Beyond the radius the gradient continues with its outer stop, which has alpha 0, so
        // filling the whole tile colours only the area around the centre.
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
    // Above the first stop the gradient stays transparent, so the upper 60 % of the tile is left
    // unshaded. Alpha 153 of 255 is the 60 % black at the bottom edge.
    shade.setColorAt(0.6, QColor(0, 0, 0, 0));
    shade.setColorAt(1.0, QColor(0, 0, 0, 153));
    p->fillRect(r, shade);
}

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requested)
{
    // The id splits at the first question mark: "gear?red" gives the name "gear" and the colour
    // red, and "gear" alone is drawn in black.
    const int q = id.indexOf(QLatin1Char('?'));
    const QString name = q < 0 ? id : id.left(q);
    const QColor colour = q < 0 ? QColor(Qt::black) : QColor(id.mid(q + 1));
    // Both requested dimensions must be above zero, otherwise the symbol is drawn at 36×36.
    const QSize out = requested.isValid() && !requested.isEmpty() ? requested : QSize(36, 36);
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the tint below relies on everything outside the symbol
    // having alpha 0.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("app")) {
        // The application's icon: the tray design, light, on an accent rounded square.
        QPainterPath square;
        square.addRoundedRect(QRectF(QPointF(0, 0), out), out.width() * 0.22, out.height() * 0.22);
        p.fillPath(square, Brand::teal());
        // Truncated to whole pixels: at a width of 36 the inner icon is 25 wide and starts at 5.5.
        const int inner = int(out.width() * 0.72);
        p.drawImage(QPointF((out.width() - inner) / 2.0, (out.height() - inner) / 2.0),
                    Brand::menuBarIcon(inner, QColor(255, 255, 255)));
    } else {
        QSvgRenderer svg(QStringLiteral(":/glimfen/icons/") + name + QStringLiteral(".svg"));
        // A name without a readable icon yields a fully transparent image of the requested size,
        // not a null one.
        if (svg.isValid()) {
            svg.render(&p, QRectF(QPointF(0, 0), out));
            // Tint: keep the symbol's coverage, take the colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), colour);
        }
    }
    p.end();
    if (size)
        *size = out;
    return image;
}

void registerPanelTypes(QQmlEngine& engine, BrandColours& brand)
{
    // QML type registrations are process-wide, so the second engine must not repeat these.
    static bool registered = false;
    if (!registered) {
        registered = true;
        qmlRegisterType<TilePicture>("Glimfen", 1, 0, "TilePicture");
        qmlRegisterType<ScreenTile>("Glimfen", 1, 0, "ScreenTile");
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/glimfen/qml/Theme.qml")), "Glimfen", 1, 0, "Theme");
        qmlRegisterUncreatableType<PanelActions>("Glimfen", 1, 0, "PanelActions", QStringLiteral("from the shell"));
    }
    // Every engine (the panel's, the editor's) asks for its Brand through this callback
    // and gets the one shell-owned object. (A registered singleton instance belongs to
    // the first engine that uses it: in the second one Brand reads as null.)
    qmlRegisterSingletonType<BrandColours>("Glimfen", 1, 0, "Brand",
                                           [b = &brand](QQmlEngine*, QJSEngine*) -> BrandColours* {
                                               // Without this the engine would own the object the
                                               // callback returns and delete it on shutdown. The
                                               // callback holds only its address, so brand must
                                               // outlive every engine.
                                               QQmlEngine::setObjectOwnership(b, QQmlEngine::CppOwnership);
                                               return b;
                                           });
    // The engine takes ownership of the provider, hence a new one for each engine.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
}

} // namespace glimfen
