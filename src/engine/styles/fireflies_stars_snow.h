#pragma once
// The small-light styles: fireflies that wander and pulse, a drifting three-layer star
// field over a painted nebula, and falling snow. All three react to the pointer when the
// user allows it and integrate their motion with dt, so their state is their history.

#include <vector>

#include "engine/pictures/nebula.h"
#include "engine/style_maths.h"
#include "engine/style_model.h"

namespace glimfen {

class FirefliesModel : public StyleModel {
public:
    struct Fly {
        double x, y; // points
        double a;    // heading, radians
        double sp;   // speed factor
        double ph;   // phase of the heading wobble and of the pulse
        double per;  // pulse period, in units of t
        double z;    // size factor
    };
    std::vector<Fly> flies;

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

class StarsModel : public StyleModel {
public:
    struct Star {
        double x, y; // points
        double z;    // depth layer: 0.35, 0.65 or 1.0
        double rad;  // radius factor
        double ph;   // twinkle phase
        double tw;   // twinkle rate
        double k;    // colour and kind key
    };
    std::vector<Star> stars;
    // Where set-up stopped drawing; the nebula continues from a copy of it.
    StyleMaths::RNG rng{7};
    struct Parallax {
        double x = 0, y = 0;
    };
    Parallax par; // smoothed pointer parallax, each lane in [-0.5, 0.5]

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
    // Paints the nebula and uploads it; nothing without a device or a picture.
    std::shared_ptr<GpuTexture> texture(GpuDevice* device, const ShaderUniforms& u) override;

    // The clouds and holes of the nebula for these uniforms, in image pixels. Draws from a
    // copy of rng, so every call gives the same shapes; only colours and strength follow u.
    pictures::NebulaPlan nebula(const ShaderUniforms& u) const;
};

class SnowModel : public StyleModel {
public:
    struct Flake {
        double x, y; // points
        double z;    // depth, 0 far to 1 near
        double ph;   // sway phase
    };
    std::vector<Flake> flakes;
    // Where set-up stopped drawing; respawned flakes draw their x from it.
    StyleMaths::RNG rng{7};

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

} // namespace glimfen
