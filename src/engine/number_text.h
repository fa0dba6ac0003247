#pragma once
// Shortest round-trip decimal texts of numbers: two texts are equal exactly when the
// bits are (for finite values).

#include <string>

namespace glimfen {

// "45", "0.8", "1e-07"; "nan", "inf", "-inf" for the non-finite.
std::string shortestText(float v);
std::string shortestText(double v);
// The same, with ".0" kept on whole values written without an exponent ("45.0").
std::string shortestTextKeepPoint(float v);

} // namespace glimfen
