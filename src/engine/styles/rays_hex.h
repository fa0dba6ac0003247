#pragma once
// Underwater light shafts with rising dust motes, and a hexagon grid whose cells light up
// and fade one pulse after another. Neither reacts to the pointer.

#include <cstdint>
#include <vector>

#include "engine/style_maths.h"
#include "engine/style_model.h"

namespace glimfen {

class RaysModel : public StyleModel {
public:
    struct Ray {
        double a;  // start of the shaft in its sweep, a fraction
        double w;  // width factor
        double ph; // phase, radians
        double sp; // sweep and flicker rate
    };
    struct Mote {
        double x, y; // points, y down
        double z;    // nearness, 0 far to 1 near
        double ph;   // phase, radians
    };
    std::vector<Ray> rays;
    std::vector<Mote> motes;
    // Where set-up stopped drawing; respawned motes draw their x from it.
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

class HexModel : public StyleModel {
public:
    struct Centre {
        double x, y;
    };
    // Every cell centre in points, column by column, top to bottom. The shader draws the
    // same grid: radius spacing x 1.3, flat-topped, odd columns half a row lower.
    std::vector<Centre> centres;
    struct Pulse {
        std::int64_t i; // index into centres of the lit cell
        double life;    // progress, 0 to 1
        double dur;     // seconds at speed 1
    };
    std::vector<Pulse> pulses;
    // Where set-up stopped drawing; restarted pulses draw from it.
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

} // namespace glimfen
