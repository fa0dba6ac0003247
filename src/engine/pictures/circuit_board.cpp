/*
 * Turns a finished board layout into pixels in one pass. The canvas is sized from the view and its
 * pixel scale, and the painter is then scaled so that all drawing below is in points. Chips go
 * down first and traces after them, so a trace that crosses a chip stays visible on top of its
 * body. A canvas or painter that cannot be set up gives an empty Image.
 */
#include "engine/pictures/circuit_board.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "engine/pictures/image_conversion.h"

namespace glimfen::pictures {

namespace {

QColor rgbWith(const Float4& c, double alpha)
{
    // Brightness is multiplied into the alpha, so 0.9 x 1.5 = 1.35 has to be held at 1.
    auto lane = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(lane(c.x), lane(c.y), lane(c.z), lane(alpha));
}

QPen roundPen(const QColor& colour, double width)
{
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

int pixels(double points, double s)
{
    // The test below is negated so that NaN also ends as 0, for which canvas() returns a null
    // image; converting NaN or a huge value to int would be undefined.
    const double px = std::round(points * s);
    // Sizes beyond what an image can hold give no picture.
    if (!(px < 1e9))
        return 0;
    // A tiny view still gets a pixel: 0.3 points at scale 1 rounds to 0 and becomes 1.
    return int(std::max(px, 1.0));
}

} // namespace

Image paintCircuitBoard(const BoardPlan& plan)
{
    const double s = plan.pxPerPt;
    QImage img = canvas(pixels(plan.width, s), pixels(plan.height, s));
    if (img.isNull())
        return {};
    {
        // The inner scope ends the painter before toImage() reads the pixels.
        QPainter p(&img);
        if (!p.isActive())
            return {};
        p.setRenderHint(QPainter::Antialiasing);
        // One unit is one point; the image's first row is the top of the screen.
        p.scale(s, s);
        const double G = plan.pitch;
        const double b = plan.bright;

        const QPen chipPen = roundPen(rgbWith(plan.c2, 0.55 * b), std::max(plan.size, 1.0));
        const QColor body = QColor::fromRgbF(plan.bg.x * 0.5f, plan.bg.y * 0.5f, plan.bg.z * 0.5f, 1);
        for (const BoardChip& c : plan.chips) {
            p.setPen(chipPen);
            // Pins every half pitch across the chip; the body hides their middles.
            for (int k = 1;; ++k) {
                // With a pitch of 20 and a chip 50 wide, pins fall at 10, 20, 30 and 40. The cap
                // on k ends the loop when the pitch is 0 and F never grows.
                const double F = k * (G / 2);
                if (!(F < c.w) || k > 100000)
                    break;
                p.drawLine(QPointF(c.x + F, c.y - 0.4 * G), QPointF(c.x + F, c.y + c.h + 0.4 * G));
            }
            p.fillRect(QRectF(c.x, c.y, c.w, c.h), body);
            p.setBrush(Qt::NoBrush);
            // The half-point inset keeps a one-point outline inside the filled body.
            p.drawRect(QRectF(c.x + 0.5, c.y + 0.5, c.w - 1, c.h - 1));
        }

        const QPen tracePen = roundPen(rgbWith(plan.c2, 0.7 * b), std::max(1.6 * plan.size, 0.8));
        const QColor pad = rgbWith(plan.c2, 0.9 * b);
        // A pitch of 20 at size 1 gives a radius of 4.4; a pitch of 8 would give 1.76 and is
        // raised to 2.
        const double rp = std::max(G * 0.22 * plan.size, 2.0);
        for (const auto& pts : plan.traces) {
            if (pts.empty())
                continue;
            // A trace of one point adds no line, but its pad and ring are still drawn, on the same
            // spot.
            QPainterPath path(QPointF(pts[0].x, pts[0].y));
            for (std::size_t k = 1; k < pts.size(); ++k)
                path.lineTo(pts[k].x, pts[k].y);
            p.setPen(tracePen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            // A solid pad at the end, a ring at the start.
            p.setPen(Qt::NoPen);
            p.setBrush(pad);
            p.drawEllipse(QPointF(pts.back().x, pts.back().y), rp, rp);
            p.setPen(tracePen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(pts.front().x, pts.front().y), rp, rp);
        }
    }
    return toImage(img);
}

} // namespace glimfen::pictures
