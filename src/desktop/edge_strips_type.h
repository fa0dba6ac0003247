#pragma once
// Temporary: the settings layer brings EdgeStrips; until it is on this branch the
// desktop layer compiles against this minimal record of the same shape.
#if __has_include("settings/edge_strips.h")
#include "settings/edge_strips.h"
#else
#include <string>
namespace glimfen {
struct EdgeStrips {
    struct Strip {
        bool on = false;
        double width = 180;
        double fade = 80;
        double darkness = 1.0;
        friend bool operator==(const Strip&, const Strip&) = default;
    };
    Strip left, right, top, bottom;
    std::string json() const { return "{}"; }
    friend bool operator==(const EdgeStrips&, const EdgeStrips&) = default;
};
} // namespace glimfen
#endif
