#pragma once
// The controller's coordinate space: points, origin at the bottom-left corner of the
// primary screen, y upwards. Qt's global coordinates have their origin at the top-left of
// the X root window with y downwards; everything that enters the controller (screen
// frames, the pointer) is converted here, in one place.

#include <QPoint>
#include <QRect>

namespace glimfen {

struct GlobalPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const GlobalPoint&, const GlobalPoint&) = default;
};

// A rectangle in the y-up space: (x, y) is its bottom-left corner.
struct GlobalFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double right() const { return x + width; }
    double bottom() const { return y; }
    double top() const { return y + height; }

    // Half-open: the left and bottom edges belong to the frame, the right and top ones
    // do not, so a point on the line between two screens belongs to exactly one of them.
    bool contains(GlobalPoint p) const { return p.x >= left() && p.x < right() && p.y >= bottom() && p.y < top(); }

    friend bool operator==(const GlobalFrame&, const GlobalFrame&) = default;
};

class GlobalSpace {
public:
    // primary: the primary screen's geometry in Qt global coordinates.
    explicit GlobalSpace(const QRect& primary) : m_flip(double(primary.y()) + primary.height()), m_left(primary.x()) {}

    // A screen's Qt geometry (y down) as a frame in the y-up space.
    GlobalFrame frame(const QRect& geometry) const
    {
        return {double(geometry.x()) - m_left, m_flip - (double(geometry.y()) + geometry.height()),
                double(geometry.width()), double(geometry.height())};
    }

    // A pointer position from QCursor::pos() (whole device-independent pixels, y down).
    // The pointer's hot spot is a pixel, and the point stands for that pixel's centre:
    // then the half-open frame test in the y-up space picks exactly the screen whose
    // pixels hold the pointer, and the pointer's position from a frame's top-left corner
    // truncates to the pixel's row and column (0 on the top row, not 1).
    GlobalPoint pointer(const QPoint& p) const
    {
        return {double(p.x()) - m_left + 0.5, m_flip - (double(p.y()) + 0.5)};
    }

private:
    double m_flip;  // Qt y of the primary screen's bottom edge
    double m_left;  // Qt x of the primary screen's left edge
};

} // namespace glimfen
