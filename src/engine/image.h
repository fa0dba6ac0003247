#pragma once
// A picture handed from a simulation to a GPU device, or read back from one: premultiplied
// RGBA, 8 bits a lane, top row first, rows packed (width * 4 bytes each). Plain C++ so
// that the simulations can carry pictures without knowing how they were painted.

#include <cstdint>
#include <vector>

namespace glimfen {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4; }
    friend bool operator==(const Image&, const Image&) = default;
};

} // namespace glimfen
