#pragma once
// Small rules the simulations share.

#include <algorithm>
#include <cstddef>

#include "engine/style_model.h"

namespace glimfen::styles {

// An element count from its formula in doubles; nothing for a negative or undefined one.
inline std::size_t countOf(double n)
{
    return n > 0 ? std::size_t(n) : 0;
}

// The pointer counts only with the reaction on and a pointer on this screen (an x of
// -999 or less means none).
inline bool pointerOn(bool mouse, const ShaderUniforms& u)
{
    return mouse && u.mouse.x > -999;
}

inline double clamp(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

} // namespace glimfen::styles
