/*
 * Draws one screen in miniature for the strips map. The list handed over by the view is turned
 * into typed strips once, in the setter, so painting reads plain numbers. Every property reports
 * its change through the one signal, which schedules a repaint, and paint() passes the stored
 * state to the static draw(), which depends on no item. draw() works in layers, and their order
 * matters: background, dark bands, name, then the outline on top of all.
 */
#include "app/strips/views/screen_tile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>

#include "app/look/brand.h"

namespace glimfen {

ScreenTile::ScreenTile(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &ScreenTile::changed, this, [this] { update(); });
}

// Keeps the list as given, for reading back, beside the typed copy that is painted. An edge
// missing from a short list keeps the default strip, entries past the fourth are ignored, and a
// key missing from a map reads as false or 0.
void ScreenTile::setStripsList(const QVariantList& list)
{
    m_list = list;
    EdgeStrips strips;
    for (int i = 0; i < 4 && i < list.size(); ++i) {
        const QVariantMap m = list[i].toMap();
        EdgeStrips::Strip& s = strips[EdgeStrips::allCases[std::size_t(i)]];
        s.on = m.value(QStringLiteral("on")).toBool();
        s.width = m.value(QStringLiteral("width")).toDouble();
        s.fade = m.value(QStringLiteral("fade")).toDouble();
        s.darkness = m.value(QStringLiteral("darkness")).toDouble();
    }
    m_strips = strips;
    Q_EMIT changed();
}

void ScreenTile::paint(QPainter* painter)
{
    draw(*painter, width(), height(), m_screenWidth, m_strips, m_name, m_showName, m_selected, m_dark);
}

void ScreenTile::draw(QPainter& p, double w, double h, double screenWidth, const EdgeStrips& strips,
                      const QString& name, bool showName, bool selected, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, w, h);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, 5, 5);
    p.setClipPath(rounded);

    QLinearGradient desk(0, 0, w, h);
    desk.setColorAt(0.0, Brand::hex(QStringLiteral("#1b3a6b")));
    desk.setColorAt(0.5, Brand::hex(QStringLiteral("#3d2a6e")));
    desk.setColorAt(1.0, Brand::hex(QStringLiteral("#0f4d4a")));
    p.fillRect(tile, desk);

    // Tile points per screen point. A tile 192 wide for a screen 1920 wide gives 0.1, so a strip
    // of width 200 and fade 100 becomes a band 30 deep, solid up to 20/30 of it. A screen width of
    // 0 gives scale 0 and so no bands, instead of a division by zero.
    const double k = screenWidth > 0 ? w / screenWidth : 0;
    for (EdgeStrips::Edge e : EdgeStrips::allCases) {
        const EdgeStrips::Strip& s = strips[e];
        if (!s.on)
            continue;
        const double d = k * s.width + k * s.fade;
        QColor dim(0, 0, 0);
        dim.setAlphaF(float(std::clamp(s.darkness, 0.0, 1.0)));
        QColor clear(0, 0, 0, 0);
        const double middle = d > 0 ? k * s.width / d : 1;
        QLinearGradient g;
        QRectF band;
        // Each gradient starts at the screen's edge and runs inwards, so the same three colour
        // stops below serve all four edges.
        switch (e) {
        case EdgeStrips::Edge::left:
            band = QRectF(0, 0, d, h);
            g = QLinearGradient(0, 0, d, 0);
            break;
        case EdgeStrips::Edge::right:
            band = QRectF(w - d, 0, d, h);
            g = QLinearGradient(w, 0, w - d, 0);
            break;
        case EdgeStrips::Edge::top:
            band = QRectF(0, 0, w, d);
            g = QLinearGradient(0, 0, 0, d);
            break;
        case EdgeStrips::Edge::bottom:
            band = QRectF(0, h - d, w, d);
            g = QLinearGradient(0, h, 0, h - d);
            break;
        }
        if (!(d > 0))
            continue; // nothing to see, and no rectangle to fill
        g.setColorAt(0, dim);
        g.setColorAt(std::clamp(middle, 0.0, 1.0), dim);
        g.setColorAt(1, clear);
        p.fillRect(band, g);
    }

    if (showName && !name.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        const QFontMetricsF fm(f);
        const QSizeF text(fm.horizontalAdvance(name), fm.height());
        // Centred, 5 above the tile's bottom, with 6 of padding at each side and 2 above and below
        // the text.
        const QRectF capsule((w - text.width() - 12) / 2, h - 5 - text.height() - 4, text.width() + 12,
                             text.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 115));
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setPen(Qt::white);
        p.drawText(capsule, Qt::AlignCenter, name);
    }

    // The clip must go before the outline is drawn, or it would cut into the line at the rounded
    // corners. The rectangle is inset by half the pen's width, which keeps the whole line inside
    // the tile.
    p.setClipping(false);
    const double line = selected ? 2.5 : 1.0;
    QColor outline = selected ? Brand::teal() : (dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    if (!selected)
        outline.setAlphaF(0.2f);
    p.setPen(QPen(outline, line));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tile.adjusted(line / 2, line / 2, -line / 2, -line / 2), 5, 5);
    p.restore();
}

} // namespace glimfen
