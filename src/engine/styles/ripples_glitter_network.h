#pragma once
// Three point-driven styles: rings spreading on water, rising glitter in depth, and a
// drifting network of linked points.

#include <vector>

#include "engine/style_maths.h"
#include "engine/style_model.h"

namespace glimfen {

// Drops at random places at a rate that grows with the amount, and one under the
// pointer whenever it has moved far enough. Two records per drop, plus a ring scale in zw.
class RipplesModel : public StyleModel {
public:
    struct Drop {
        double x, y; // centre, points
        double age;  // seconds at speed 1
        double life; // age at which the drop goes
        double k;    // strength, 0..1
    };
    std::vector<Drop> drops; // oldest first
    StyleMaths::RNG rng{7};  // continues from set-up
    double counter = 0;      // spawn accumulator; set-up leaves it alone
    double lastMouseX = -9999, lastMouseY = -9999; // where the last pointer drop was made

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

// Motes in continuous depth that rise, sway and twinkle. Particles only.
class GlitterModel : public StyleModel {
public:
    struct P {
        double x, y; // points
        double z;    // nearness: 0 far, 1 near
        double ph;   // twinkle phase, radians
        double tw;   // twinkle rate, radians per unit of t
        double sw;   // sway phase, radians
    };
    std::vector<P> ps;
    StyleMaths::RNG rng{7}; // continues from set-up; two draws per respawn

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

// A point cloud that wraps around the edges; close pairs are joined by fading lines.
// Particles only: every link, then every point.
class NetworkModel : public StyleModel {
public:
    struct N {
        double x, y;   // points
        double vx, vy; // points per second at speed 1
    };
    std::vector<N> ns;

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

} // namespace glimfen
