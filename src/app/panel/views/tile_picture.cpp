/*
 * Draws one tile back to front: picture or swatch, shade, the title's shadow, then the title. Each
 * property reports through changed(), which asks for a repaint; setStyleId() fetches the picture
 * beforehand, so paint() reads no file. The shadow gets an image of its own, softened by
 * blurAlpha().
 */
#include "app/panel/views/tile_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QQuickWindow>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "app/panel/views/thumbnails.h"

namespace glimfen {

namespace {

// A separable box blur of an image's alpha over `radius` pixels each way, run twice (close
// to a Gaussian of that radius). The colour channels are left as they are.
void blurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> QRgb& {
                return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i))[horizontal ? i : l];
            };
            // The sums need the alphas from before this pass, and the loop below overwrites them.
            for (int i = 0; i < n; ++i)
                line[std::size_t(i)] = qAlpha(at(i));
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < n) ? line[std::size_t(i)] : 0;
            for (int i = 0; i < n; ++i) {
                QRgb& p = at(i);
                // Pixels outside the image count as 0 but stay in the divisor: with radius 2, a
                // lone alpha of 255 becomes 255 / 5 = 51 on five pixels.
                const int a = sum / (2 * radius + 1);
                // The colour becomes black, valid in a premultiplied format at any alpha, so only
                // a black image keeps its colour.
                p = qRgba(0, 0, 0, a);
                const int out = i - radius, in = i + radius + 1;
                sum += (in < n ? line[std::size_t(in)] : 0) - (out >= 0 ? line[std::size_t(out)] : 0);
            }
        }
    };
    for (int round = 0; round < 2; ++round) {
        pass(true);
        pass(false);
    }
}

} // namespace

double TilePicture::fittedTitleScale(const QFont& font, const QString& title, double room)
{
    const double advance = QFontMetricsF(font).horizontalAdvance(title);
    if (!(advance > room) || room <= 0)
        return 1.0;
    // With a room of 160, an advance of 200 gives 0.8; one of 320 gives 0.5, raised to 0.75, and
    // the title then takes 240, more than the room.
    return std::max(kTitleMinimumScale, room / advance);
}

TilePicture::TilePicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &TilePicture::changed, this, [this] { update(); });
}

void TilePicture::setStyleId(const QString& id)
{
    m_styleId = id;
    // The tile holds its own QImage, so its picture survives Thumbnails::release(); setting the
    // same id again repeats a lookup that failed.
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
    shade.setColorAt(0.6, QColor(0, 0, 0, 0));
    shade.setColorAt(1.0, QColor(0, 0, 0, 153));
    p->fillRect(r, shade);

    if (m_title.isEmpty())
        return;
    // The title sits 5 points from the left and 3 from the bottom, scaled down as a whole
    // where it is too wide (as text shrinks to fit, not in whole pixel sizes).
    const double k = fittedTitleScale();
    const double lineHeight = QFontMetricsF(m_titleFont).height();
    const QPointF origin(5, r.height() - 3 - k * lineHeight);
    auto drawTitle = [&](QPainter& q, const QColor& colour) {
        q.save();
        q.translate(origin);
        q.scale(k, k);
        q.setFont(m_titleFont);
        q.setPen(colour);
        // The rectangle is in unscaled units: a room of 150 at scale 0.75 gives 200, which is
        // drawn 150 wide.
        q.drawText(QRectF(0, 0, titleRoom() / k, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        q.restore();
    };
    // The shadow: the title in black, its coverage blurred over 2 points, at 80 %.
    constexpr double blur = 2;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Two rounds of blur each spread the coverage by about 2 points, hence a margin of 4 on each
    // side.
    const QRectF area(origin.x() - 2 * blur, origin.y() - 2 * blur, titleRoom() + 4 * blur,
                      k * lineHeight + 4 * blur);
    QImage shadow((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The inner scope ends this painter before blurAlpha() changes the pixels.
        QPainter s(&shadow);
        s.scale(dpr, dpr);
        s.translate(-area.topLeft());
        drawTitle(s, Qt::black);
    }
    blurAlpha(shadow, int(std::lround(blur * dpr)));
    // The saved state brings back full opacity for the white title.
    p->save();
    p->setOpacity(0.8);
    p->drawImage(area, shadow);
    p->restore();
    drawTitle(*p, Qt::white);
}

} // namespace glimfen
