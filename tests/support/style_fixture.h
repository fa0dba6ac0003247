#pragma once
// The engine tests' models and uniforms: a model of one style built for a screen with the
// fields the renderer would set, and uniforms with colours that tell the lanes apart.

#include <cstdint>
#include <memory>

#include "engine/style_model.h"

namespace glimfen::testing {

// The fields the renderer sets before build(); each left out keeps the model's default.
struct ModelFields {
    std::int64_t seed = 7;
    double spacing = 14;
    bool mouse = false;
    double size = 1;
    double scale = 1;
};

// A model of type M built for a w x h screen at the density.
template <class M>
std::unique_ptr<M> built(double w, double h, double density, const ModelFields& fields = {})
{
    auto m = std::make_unique<M>();
    m->seed = fields.seed;
    m->spacing = fields.spacing;
    m->mouse = fields.mouse;
    m->size = fields.size;
    m->build(w, h, density, fields.scale);
    return m;
}

// Uniforms whose two colours differ in each colour lane and whose brightness and size are
// neither 0 nor 1, so that a formula that swaps, drops or doubles one of them shows. A
// test whose sums are worked out for other values passes its own.
struct Colours {
    Float4 c1{1, 0.25f, 0.5f, 1};
    Float4 c2{0.1f, 0.7f, 0.3f, 1};
    float bright = 0.9f;
    float size1 = 1.25f;
};

inline ShaderUniforms colours(const Colours& c = {})
{
    ShaderUniforms u;
    u.c1 = c.c1;
    u.c2 = c.c2;
    u.bright = c.bright;
    u.size1 = c.size1;
    return u;
}

} // namespace glimfen::testing
