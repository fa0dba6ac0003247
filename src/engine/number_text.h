#pragma once
// Numbers to text and back, in one place. Shortest round-trip decimal texts of numbers:
// two texts are equal exactly when the bits are (for finite values).

#include <optional>
#include <string>
#include <string_view>

namespace glimfen {

// "45", "0.8", "1e-07"; "nan", "inf", "-inf" for the non-finite.
std::string shortestText(float v);
std::string shortestText(double v);
// The same, with ".0" kept on whole values written without an exponent ("45.0").
std::string shortestTextKeepPoint(float v);

// A whole text read as a finite decimal number ("0.5", "-3", "1e3"; with allowPlus also
// "+2"); absent for anything else, "nan" and "inf" and out-of-range values included.
std::optional<double> finiteNumberFromText(std::string_view text, bool allowPlus = true);

} // namespace glimfen
