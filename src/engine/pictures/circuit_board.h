#pragma once
// The circuit board picture: chips with their pins, then the traces with an end pad and
// a start ring each, painted at the view's pixel resolution. The circuit model lays the
// board out; this paints it. Plain C++: Qt stays inside the painter.

#include <vector>

#include "engine/image.h"
#include "engine/vec.h"

namespace glimfen::pictures {

struct BoardPoint {
    double x = 0, y = 0;
};

struct BoardChip {
    double x = 0, y = 0, w = 0, h = 0; // top-left corner and size, points
};

// Everything in points, origin top left, y down.
struct BoardPlan {
    double width = 1, height = 1;  // view size
    double pxPerPt = 1;            // pixels of the picture per point
    double pitch = 1;              // grid pitch G
    double size = 1;               // the style's size (line widths, pad radius)
    double bright = 1;
    Float4 c2;                     // traces, pins, pads
    Float4 bg;                     // chip bodies are half of it
    std::vector<BoardChip> chips;
    std::vector<std::vector<BoardPoint>> traces;
};

// Premultiplied RGBA, max(round(width x pxPerPt), 1) x max(round(height x pxPerPt), 1)
// pixels, top row first; an empty Image when the canvas cannot be made.
Image paintCircuitBoard(const BoardPlan& plan);

} // namespace glimfen::pictures
