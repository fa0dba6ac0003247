/*
 * Defaults for a simulation that needs no setup, per-frame data or picture of its own.
 */
#include "engine/style_model.h"

namespace glimfen {

void StyleModel::build(double width, double height, double density_, double scale_)
{
    W = width;
    H = height;
    density = density_;
    scale = scale_;
    // Comes last so that an override can read the fields above.
    setUp();
}

FrameData StyleModel::frame(double, double, const ShaderUniforms&)
{
    return {};
}

std::shared_ptr<GpuTexture> StyleModel::texture(GpuDevice*, const ShaderUniforms&)
{
    return nullptr;
}

} // namespace glimfen
