#pragma once
// The soft full-screen colour fields: aurora curtains, a drifting gradient mesh and
// wandering glows. Each hands the fragment shader two records per element.

#include <array>
#include <optional>
#include <vector>

#include "engine/style_model.h"

namespace glimfen {

class AuroraModel : public StyleModel {
public:
    struct Node {
        double x, w, ph, k;
    };
    std::vector<Node> nodes;

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;

private:
    std::optional<std::array<double, 6>> off; // from the seed held at the first frame
};

class MeshModel : public StyleModel {
public:
    struct Pool {
        double fx, fy, ph, s;
        int k;
    };
    std::vector<Pool> pools;

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
};

class ShiftModel : public StyleModel {
public:
    struct Glow {
        double x, y, vx, vy, rad; // fractions of the width / height / larger side
    };
    std::vector<Glow> glows;

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;

private:
    std::optional<std::array<double, 6>> off;
};

} // namespace glimfen
