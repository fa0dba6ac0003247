#pragma once
// The contract between a style's simulation and the renderer: the model base class, the
// record a model returns for one frame, the 208-byte uniform block that the GPU reads,
// and the packing of one particle into three records.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/image.h"
#include "engine/vec.h"

namespace glimfen {

// The uniform block, byte for byte as the shaders declare it (std140-compatible).
struct alignas(16) ShaderUniforms {
    Float2 size{1, 1};          // view size in points
    Float2 pxPerPt{1, 1};       // drawable pixels per point (both lanes equal)
    float t = 0;                // style time modulo 100000 s
    float real = 0;             // wall-clock seconds since the renderer was made
    float bright = 1;           // style brightness x user brightness
    float scale = 1;
    float fade = 0;
    float density = 50;         // effective density
    float breathe = 0;          // 0.14 when breathe is on
    float size1 = 1;            // the style's size
    Float4 c1{1, 1, 1, 1};
    Float4 c2{1, 1, 1, 1};
    Float4 bg{0, 0, 0, 1};
    Float4 off0{};              // seed offsets 0..3
    Float4 off1{};              // seed offsets 4, 5, 0, 0
    Float2 mouse{-9999, -9999}; // pointer in points, y down; -9999 = not on this screen
    Float2 pad{};               // x: element count of the last frame; y: 1 in the board pass
    Float4 extra{};             // spacing, pointer reaction on, zw.x, zw.y (boardFade in the board pass)
    Float4 stripW{};            // edge strips: left, right, top, bottom
    Float4 stripS{};
    Float4 stripO{};
};

static_assert(sizeof(ShaderUniforms) == 208);
static_assert(alignof(ShaderUniforms) == 16);
static_assert(offsetof(ShaderUniforms, size) == 0);
static_assert(offsetof(ShaderUniforms, pxPerPt) == 8);
static_assert(offsetof(ShaderUniforms, t) == 16);
static_assert(offsetof(ShaderUniforms, real) == 20);
static_assert(offsetof(ShaderUniforms, bright) == 24);
static_assert(offsetof(ShaderUniforms, scale) == 28);
static_assert(offsetof(ShaderUniforms, fade) == 32);
static_assert(offsetof(ShaderUniforms, density) == 36);
static_assert(offsetof(ShaderUniforms, breathe) == 40);
static_assert(offsetof(ShaderUniforms, size1) == 44);
static_assert(offsetof(ShaderUniforms, c1) == 48);
static_assert(offsetof(ShaderUniforms, c2) == 64);
static_assert(offsetof(ShaderUniforms, bg) == 80);
static_assert(offsetof(ShaderUniforms, off0) == 96);
static_assert(offsetof(ShaderUniforms, off1) == 112);
static_assert(offsetof(ShaderUniforms, mouse) == 128);
static_assert(offsetof(ShaderUniforms, pad) == 136);
static_assert(offsetof(ShaderUniforms, extra) == 144);
static_assert(offsetof(ShaderUniforms, stripW) == 160);
static_assert(offsetof(ShaderUniforms, stripS) == 176);
static_assert(offsetof(ShaderUniforms, stripO) == 192);

using Records = std::vector<Float4>;

// What a model hands the renderer for one frame.
struct FrameData {
    Records values;                 // read by the full-screen pass
    int count = 0;                  // elements (not records) in values
    Records particles;              // three records per particle
    Records boardParticles;         // same layout, drawn into the board
    float boardFade = 0;
    std::optional<Float2> zw;       // when present, goes to u.extra lanes 2 and 3
};

// Appends a particle: a; (b.xyz, kind); c. Lane 3 of b is dropped.
inline void addParticle(Records& list, const Float4& a, const Float4& b, float kind, const Float4& c)
{
    list.push_back(a);
    list.push_back({b.x, b.y, b.z, kind});
    list.push_back(c);
}

// What a model may ask of the GPU: a texture made from a painted picture. The render
// layer implements it; the engine never sees GL.
class GpuTexture {
public:
    virtual ~GpuTexture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

class GpuDevice {
public:
    virtual ~GpuDevice() = default;
    // Uploads the picture as an 8-bit RGBA texture; nothing on failure.
    virtual std::shared_ptr<GpuTexture> makeTexture(const Image& image) = 0;
};

// Base of every style simulation. The renderer sets the public fields, calls build()
// once, asks for texture(), then calls frame() once per drawn frame.
class StyleModel {
public:
    StyleModel() = default;
    virtual ~StyleModel() = default;
    StyleModel(const StyleModel&) = delete;
    StyleModel& operator=(const StyleModel&) = delete;

    double speed = 1.0;
    bool mouse = false;
    std::int64_t seed = 7;
    double spacing = 14.0;
    double size = 1.0;
    double W = 1.0;
    double H = 1.0;
    double density = 50.0;
    double scale = 1.0;

    // Stores the size, density and scale, then sets the model up.
    void build(double width, double height, double density, double scale);

    virtual void setUp() {}
    // dt: real seconds since the previous frame (0 after a start, at most 0.1);
    // t: accumulated style time.
    virtual FrameData frame(double dt, double t, const ShaderUniforms& u);
    // A picture the fragment or particle shader samples; none by default or without a device.
    virtual std::shared_ptr<GpuTexture> texture(GpuDevice* device, const ShaderUniforms& u);
};

} // namespace glimfen
