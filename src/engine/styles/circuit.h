#pragma once
// Circuit board: chips and traces on a grid, painted once into the model's texture;
// every frame only the moving and lit parts are particles: pulses travelling along some
// traces and, with the pointer reaction on, a glow over the traces whose end pads are
// near the pointer.

#include <functional>
#include <vector>

#include "engine/style_model.h"

namespace glimfen {

class CircuitModel : public StyleModel {
public:
    struct Vec2 {
        double x = 0, y = 0;
    };
    struct Trace {
        std::vector<Vec2> pts;     // 3 to 7 vertices on the half grid, points
        std::vector<double> lens;  // length of the polyline up to each vertex
        double total = 0;          // whole length
        double glow = 0;           // 0 ... 1, lit by the pointer
    };
    struct Pulse {
        int tr = 0;       // trace index
        double pos = 0;   // distance along the trace, points; negative while waiting
        double v = 0;     // points per second at speed 1, 40 ... 100
    };
    struct Node {         // an end pad that can be lit
        double x = 0, y = 0;
        int tr = 0;
        double g = 0;     // glow, smoothed over time
    };
    struct Chip {
        double x = 0, y = 0, w = 0, h = 0; // top-left corner and size, points
    };

    // A uniform double in [0, 1).
    using UniformSource = std::function<double()>;

    std::vector<Trace> traces;
    std::vector<Pulse> pulses;
    std::vector<Node> nodes;  // two per trace: its end, then its start
    std::vector<Chip> chips;

    // The pulse restarts draw their pause from the process's general-purpose random
    // source (not from the seed), so pulse timing differs from run to run. Tests hand
    // in their own source to make it repeatable.
    CircuitModel();
    void setRestartSource(UniformSource source);

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
    // The board picture at the view's pixel resolution (u.pxPerPt); none without a device.
    std::shared_ptr<GpuTexture> texture(GpuDevice* device, const ShaderUniforms& u) override;

private:
    UniformSource restartU;

    // The point at distance d along a trace; the last vertex beyond its end.
    static Vec2 at(const Trace& trace, double d);
};

} // namespace glimfen
