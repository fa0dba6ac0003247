/*
 * Turns the chosen settings into what the renderer and the simulation consume. fillUniforms() has
 * to run first: modelKey(), lookKey() and buildModel() read the density, brightness or scale it
 * stored in the block. The two keys split the settings, one naming inputs of the simulation and
 * the other palette and brightness.
 */
#include "engine/style_setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "engine/number_text.h"
#include "engine/style_maths.h"

namespace glimfen {

// Reads hexadecimal text with optional outer whitespace, one '#' and a sign. Empty or malformed
// text, and a negative value other than zero, give black.
Float4 colour(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    if (b < e && text[b] == '#')
        ++b;
    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) {
        negative = text[b] == '-';
        ++b;
    }
    std::uint64_t v = 0;
    bool ok = b < e;
    for (std::size_t i = b; ok && i < e; ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else {
            ok = false;
            break;
        }
        // The limit is tested after each digit, so v is at most 32 bits wide before the next
        // multiplication and cannot overflow.
        v = v * 16 + std::uint64_t(d);
        if (v > 0xFFFFFFFFull)
            ok = false;
    }
    if (!ok || (negative && v != 0))
        v = 0;
    // "#3366CC" gives 0.2, 0.4, 0.8. With eight digits the top two are ignored, and short forms
    // are not expanded: "#FFF" is 0x000FFF, almost pure blue.
    return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f, 1};
}

float effectiveDensity(const NativeStyle& style, double amount)
{
    // A density of 50 at amount 0.5 gives 25; at amount 0 the floor of 4 applies.
    return float(std::max(std::round(style.density * amount), 4.0));
}

// Writes only the fields that follow from the settings; view size, times, pointer and edge strips
// keep their values.
void fillUniforms(ShaderUniforms& u, const NativeSettings& s)
{
    const NativeStyle& style = s.style;
    const bool own = s.palette.id == "own";
    u.c1 = colour(own ? style.c1 : s.palette.c1);
    u.c2 = colour(own ? style.c2 : s.palette.c2);
    u.bg = colour(own ? style.bg : s.palette.bg);
    u.bright = float(style.brightness * s.brightness);
    u.scale = float(style.scale);
    u.fade = float(style.fade);
    u.density = effectiveDensity(style, s.density);
    u.breathe = s.breathe ? 0.14f : 0.0f;
    u.size1 = float(style.size);
    const auto o = StyleMaths::offsets(style.seed);
    u.off0 = {float(o[0]), float(o[1]), float(o[2]), float(o[3])};
    u.off1 = {float(o[4]), float(o[5]), 0, 0};
    u.extra = {float(style.spacing), s.mouse ? 1.0f : 0.0f, 0, 0};
}

std::string modelKey(const NativeSettings& s, const ShaderUniforms& u)
{
    // Uses the rounded density, so amounts 0.5 and 0.505 on a base of 50 both give "25.0" and the
    // same key.
    return s.style.id + "|" + shortestTextKeepPoint(u.density) + "|" + (s.mouse ? "true" : "false");
}

std::string lookKey(const NativeSettings& s, const ShaderUniforms& u)
{
    return s.palette.id + "|" + shortestTextKeepPoint(u.bright);
}

std::unique_ptr<StyleModel> buildModel(const NativeSettings& s, const ShaderUniforms& u, double w, double h)
{
    std::unique_ptr<StyleModel> m = s.style.makeModel();
    // These fields must be set before build(), which calls setUp() before it returns.
    m->seed = s.style.seed;
    m->speed = s.speed;
    m->mouse = s.mouse;
    m->spacing = s.style.spacing;
    m->size = s.style.size;
    m->build(w, h, double(u.density), double(u.scale));
    return m;
}

} // namespace glimfen
