#pragma once
// Small rules the simulations share.

#include <algorithm>
#include <cstddef>

#include "engine/style_model.h"

namespace glimfen::styles {

// No style makes more elements than this, whatever amount it is given: an absurd stored
// amount makes a dense picture, never an endless loop or an allocation that fails.
inline constexpr std::size_t kMaxCount = std::size_t(1) << 16;

// An element count from its formula in doubles (a whole number, as the formulas round):
// nothing for a negative or undefined one, at most kMaxCount.
inline std::size_t countOf(double n)
{
    if (!(n > 0))
        return 0;
    return n >= double(kMaxCount) ? kMaxCount : std::size_t(n);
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
