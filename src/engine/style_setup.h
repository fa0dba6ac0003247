#pragma once
// How settings become uniforms and a built simulation. The renderer and the frame-dump
// tool both go through these, so a dump shows exactly what the renderer feeds the GPU.

#include <memory>
#include <string>

#include "engine/catalogue.h"
#include "engine/style_model.h"

namespace glimfen {

// "#rrggbb" (blanks around it allowed; "#" optional) as (r, g, b, 1); black when the
// text is not a hexadecimal number that fits in 32 bits.
Float4 colour(const std::string& text);

// u.density for a style and the user's amount: round(density x amount), at least 4.
float effectiveDensity(const NativeStyle& style, double amount);

// Fills what the settings decide: colours, brightness, scale, fade, density, breathe,
// size, seed offsets and u.extra (spacing, pointer reaction, 0, 0). Size, pxPerPt,
// time, pointer, pad and strips are left as they are.
void fillUniforms(ShaderUniforms& u, const NativeSettings& settings);

// What the current model was built for, and what its texture was painted for.
std::string modelKey(const NativeSettings& settings, const ShaderUniforms& u);
std::string lookKey(const NativeSettings& settings, const ShaderUniforms& u);

// A new simulation for the settings: made by the style's factory, given seed, speed,
// pointer reaction, spacing and size (in that order), then built for w x h points with
// u.density and u.scale.
std::unique_ptr<StyleModel> buildModel(const NativeSettings& settings, const ShaderUniforms& u, double w, double h);

} // namespace glimfen
