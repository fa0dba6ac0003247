#pragma once
// Data rain: columns of glyphs falling down a grid, each a bright head and a fading
// trail. Every visible cell is one textured particle that samples the glyph atlas.

#include <array>
#include <string_view>
#include <vector>

#include "engine/style_maths.h"
#include "engine/style_model.h"

namespace glimfen {

class RainModel : public StyleModel {
public:
    // The glyphs of the atlas, in atlas order.
    static constexpr std::string_view glyphs = "0123456789ABCDEF+=*#:%";
    static constexpr int kCycle = 40; // rows after which a column's pattern repeats

    struct Col {
        double x = 0;                 // centre, points
        double y = 0;                 // head position, points (falls towards larger y)
        double v = 0;                 // fall rate factor, 0.6 ... 1.5
        std::array<int, kCycle> chars{}; // glyph index of each row of the cycle
    };

    std::vector<Col> cols;        // the kept columns, left to right
    StyleMaths::RNG rng{7};       // continues the set-up draws: respawns, glyph changes

    void setUp() override;
    FrameData frame(double dt, double t, const ShaderUniforms& u) override;
    // The glyph atlas (the same picture whatever u holds); none without a device.
    std::shared_ptr<GpuTexture> texture(GpuDevice* device, const ShaderUniforms& u) override;
};

} // namespace glimfen
