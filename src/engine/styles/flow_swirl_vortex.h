#pragma once
// The board styles: tracers that draw the segment they just travelled into a board the
// renderer keeps and fades (flow, swirl), and particles stamped into a board cleared
// every frame (vortex). All three hand their particles over in boardParticles.

#include <array>
#include <optional>
#include <vector>

#include "engine/style_maths.h"
#include "engine/style_model.h"

namespace glimfen {

// Short-lived tracers following a field of three sine waves; the pointer stirs a whirl.
class FlowModel : public StyleModel {
public:
    struct P {
        double x, y;  // points
        double life;  // real seconds left
    };
    std::vector<P> ps;
    // Left by setUp() where its draws ended; respawns in frame() go on drawing from it.
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;

    // The colour ramp step of a tracer whose colour phase is z: min(floor(2 x (sin z + 1)), 3).
    static int colourStep(double z);

private:
    std::optional<std::array<double, 6>> off; // from the seed held at the first frame
};

// Tracers born in a band around the middle, moving along eight headings bent by a field.
class SwirlModel : public StyleModel {
public:
    struct P {
        double x, y;  // points
        double life;  // seconds lived at speed 1
        double ttl;   // lifetime, 1.5 ... 3
        double k;     // colour and width key, 0 ... 1
        double v;     // speed factor, 0.6 ... 1.4
    };
    std::vector<P> ps;
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;

private:
    std::optional<std::array<double, 6>> off;
};

// Particles spiralling out around the screen centre (pulled towards the pointer).
class VortexModel : public StyleModel {
public:
    struct P {
        double x, y;    // points
        double vx, vy;  // points per 1/60 s before the speed factors
        double life;    // age in 1/60-second frames
        double k;       // hue position between c1 and c2
        double sp;      // speed factor, 0.1 ... 1.1
        double sz;      // stamp size factor, 2 ... 12
        double ttl;     // lifetime in frames, 100 ... 600
    };
    std::vector<P> ps;
    // hueMix(c1, c2, k) per particle, made for the colours in colKey (c1 then c2). The
    // mix goes through HSL, too dear to redo every frame.
    std::vector<Float4> cols;
    std::array<float, 8> colKey{};
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

} // namespace glimfen
