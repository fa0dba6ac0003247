/*
 * Numbers go out through std::to_chars and come back through std::from_chars, so neither direction
 * depends on the locale. Non-finite values are spelled by hand on the way out and refused on the
 * way in.
 */
#include "engine/number_text.h"

#include <charconv>
#include <cmath>

namespace glimfen {

namespace {

template <class T>
std::string shortest(T v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace

std::string shortestText(float v) { return shortest(v); }
std::string shortestText(double v) { return shortest(v); }

std::string shortestTextKeepPoint(float v)
{
    std::string s = shortest(v);
    // Text such as "1e+20" already reads as a floating value and stays as it is.
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::optional<double> finiteNumberFromText(std::string_view text, bool allowPlus)
{
    double d = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (allowPlus && b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, d);
    // Requiring the parse to reach the end refuses "12px" whole instead of reading 12.
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace glimfen
