/*
 * Paints a plan of radial gradients in two phases on one transparent canvas. The clouds are summed
 * first, then the holes remove part of what has gathered. The order matters: a hole cut before the
 * clouds would find nothing to remove and would be covered by them.
 */
#include "engine/pictures/nebula.h"

#include <algorithm>

#include <QPainter>
#include <QRadialGradient>

#include "engine/pictures/image_conversion.h"

namespace glimfen::pictures {

namespace {

QColor withAlpha(const Float4& c, double alpha)
{
    // In range, and a NaN gives 0.
    auto unit = [](double v) { return v > 0 ? float(std::min(v, 1.0)) : 0.0f; };
    return QColor::fromRgbF(unit(c.x), unit(c.y), unit(c.z), unit(alpha));
}

void paintSpot(QPainter& p, const NebulaSpot& s, const QGradientStops& stops)
{
    // Written negated so that a NaN radius is skipped too.
    if (!(s.radius > 0))
        return; // no gradient to paint: the spot is skipped
    const QPointF centre(s.x, s.y);
    QRadialGradient g(centre, s.radius);
    g.setStops(stops);
    p.setBrush(g);
    p.drawEllipse(centre, s.radius, s.radius);
}

} // namespace

Image paintNebula(const NebulaPlan& plan)
{
    QImage img = canvas(plan.width, plan.height);
    if (img.isNull())
        return {};
    {
        // The painter has to be gone before the pixels are read, hence the inner scope.
        QPainter p(&img);
        if (!p.isActive())
            return {};
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        // A cloud of alpha 0.4 and radius 100 has 0.2 left at 45 pixels, so it falls off faster
        // near the centre than towards the rim.
        for (const NebulaSpot& s : plan.clouds)
            paintSpot(p, s, {{0.0, withAlpha(s.colour, s.alpha)}, {0.45, withAlpha(s.colour, s.alpha / 2)},
                             {1.0, withAlpha(s.colour, 0)}});
        // Only the source alpha counts in this mode: a hole of alpha 0.6 leaves 0.4 of the cloud
        // at its centre.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        for (const NebulaSpot& s : plan.holes)
            paintSpot(p, s, {{0.0, withAlpha(s.colour, s.alpha)}, {1.0, withAlpha(s.colour, 0)}});
    }
    return toImage(img);
}

} // namespace glimfen::pictures
