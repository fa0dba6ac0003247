#pragma once
// The nebula behind the star field: soft radial spots added onto a transparent canvas,
// then a few soft holes cut out of it. The stars model plans the spots (positions,
// sizes, colours, strength); this paints them. Plain C++: Qt stays inside the painter.

#include <vector>

#include "engine/image.h"
#include "engine/vec.h"

namespace glimfen::pictures {

// One radial gradient, in image pixels (origin top left, y down).
struct NebulaSpot {
    double x = 0, y = 0;
    double radius = 0;
    Float4 colour;      // rgb used; alpha ignored
    double alpha = 0;   // alpha at the centre (unpremultiplied)
};

struct NebulaPlan {
    int width = 0;
    int height = 0;
    // Added (saturating): alpha at the centre, half of it at 0.45 of the radius, 0 at the rim.
    std::vector<NebulaSpot> clouds;
    // Cut out (destination x (1 - source alpha)): black, alpha at the centre, 0 at the rim.
    std::vector<NebulaSpot> holes;
};

// Premultiplied RGBA of the plan; an empty Image when the canvas cannot be made.
Image paintNebula(const NebulaPlan& plan);

} // namespace glimfen::pictures
