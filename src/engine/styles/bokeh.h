#pragma once
// Out-of-focus lights: large soft discs that rise, drift sideways, shimmer, and swell
// while the pointer rests on them. Two records per disc go to the fragment shader.

#include <vector>

#include "engine/style_maths.h"
#include "engine/style_model.h"

namespace glimfen {

class BokehModel : public StyleModel {
public:
    struct Disc {
        double x, y;   // centre in points, y down
        double rad;    // radius in points
        double vx, vy; // points per second at speed 1; vy < 0 (upwards)
        double ph;     // shimmer phase, radians
        double k;      // colour key: 0 gives c2, 1 gives c1
        double g;      // hover glow, 0..1
    };
    std::vector<Disc> discs;
    // Continues from set-up; draws one number per respawned disc.
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

} // namespace glimfen
