#pragma once
// The device's resources, each in one of two plain states: it exists (valid GL object) or
// it is absent (a null pointer where it is asked for). Drawing with an absent one is
// dropped by the caller. Made only by Device; destroyed on the thread that owns the
// context (the main thread).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/style_model.h"
#include "render/pixel_format.h"

namespace glimfen::render {

class Device;

// A 2-D texture: a model picture, the placeholder, the board or a view's colour target.
// Row 0 is the top of the picture everywhere (see Shaders.glsl).
class Texture final : public GpuTexture {
public:
    ~Texture() override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    int mipmapLevels() const { return m_levels; }
    PixelFormat format() const { return m_format; }
    std::uint32_t glName() const { return m_texture; }
    // The framebuffer object that draws into it (render targets only; 0 otherwise).
    std::uint32_t glFramebuffer() const { return m_framebuffer; }

private:
    friend class Device;
    Texture() = default;
    std::uint32_t m_texture = 0;
    std::uint32_t m_framebuffer = 0; // made on first use as a render target
    int m_width = 0, m_height = 0, m_levels = 1;
    PixelFormat m_format = PixelFormat::rgba8Unorm;
};

// Records (4 x 32-bit floats each) for the shaders, read through a texture buffer.
class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    std::size_t length() const { return m_length; }
    // Copies bytes to the start of the buffer; false when they do not fit.
    bool write(const void* bytes, std::size_t n);

private:
    friend class Device;
    Buffer() = default;
    std::uint32_t m_buffer = 0;
    std::uint32_t m_view = 0; // GL_TEXTURE_BUFFER, GL_RGBA32F
    std::size_t m_length = 0;
};

// A linked vertex + fragment pair with its colour format and blend state.
class Pipeline {
public:
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    const std::string& key() const { return m_key; }
    PixelFormat format() const { return m_format; }
    // Whether the fragment was compiled with this variant (shader_library.h).
    bool compiledWith(const std::string& variant) const;

private:
    friend class Device;
    Pipeline() = default;
    std::string m_key;
    std::uint32_t m_program = 0;
    std::int32_t m_uniformBlock = -1;
    NativeStyle::Particles m_blend = NativeStyle::Particles::none;
    bool m_fade = false;
    PixelFormat m_format = PixelFormat::bgra8Unorm;
    std::vector<std::string> m_variants;
};

} // namespace glimfen::render
