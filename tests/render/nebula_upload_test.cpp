// The star field's nebula goes through the real device: painted on the processor,
// uploaded as an 8-bit RGBA texture of the picture's size.

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"
#include "engine/styles/fireflies_stars_snow.h"
#include "render/device.h"
#include "render/gpu_resources.h"

using namespace glimfen;

TEST(NebulaUpload, StarsTextureOnTheDevice)
{
    render::Device* device = render::Device::shared();
    ASSERT_NE(device, nullptr) << "no EGL surfaceless device";
    const NativeSettings s{*NativeStyle::find("stars"), 0.6, 1.0, 0.7, Palette::find("dusk"), false, false, 60};
    ShaderUniforms u;
    fillUniforms(u, s);
    auto model = buildModel(s, u, 1440, 900);
    const auto texture = model->texture(device, u);
    ASSERT_NE(texture, nullptr);
    // Half of 1440 + 2 x 216 by half of 900 + 2 x 216.
    EXPECT_EQ(texture->width(), 936);
    EXPECT_EQ(texture->height(), 666);
    const auto* gl = dynamic_cast<const render::Texture*>(texture.get());
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->format(), render::PixelFormat::rgba8Unorm);
    EXPECT_EQ(gl->mipmapLevels(), 1);
    // No device, no texture.
    EXPECT_EQ(model->texture(nullptr, u), nullptr);
}
