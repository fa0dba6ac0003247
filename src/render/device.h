#pragma once
// The process-wide GPU device: one GL 3.3 core context (see gl_context.h), the compiled
// shader library, the pipeline cache and the placeholder texture, all made on first use
// and kept for the life of the process, or until end() (a host inside another program). It is also the thin layer through which the
// renderer draws: every GL call of the render layer is in the device's files
// (device.cpp with gpu_resources.h, shader_library.cpp, egl_context.cpp); the renderer's
// frame logic only asks for resources and encodes passes here. Window views hand it their
// framebuffers to present to or clear; they make no GL calls of their own.
//
// Main thread only (the thread that first asked for the device). Failures never throw:
// they give an absent (null) resource and the caller skips what needed it.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/catalogue.h"
#include "engine/style_model.h"
#include "render/gl_context.h"
#include "render/gpu_resources.h"
#include "render/pixel_format.h"
#include "render/shader_library.h"

namespace glimfen::render {

enum class LoadAction { load, clear };
enum class Primitive { triangles, triangleStrip };

// One draw in a pass. Buffers and textures may be absent; the shaders then read nothing
// from that binding (records read as zero, textures as the placeholder's (0, 0, 0, 0)).
struct DrawCall {
    const Pipeline* pipeline = nullptr;
    const ShaderUniforms* uniforms = nullptr; // the 208-byte block, for both stages
    const Buffer* values = nullptr;           // fragment records ("values", texture unit 1)
    const Buffer* records = nullptr;          // vertex records ("records", texture unit 2)
    const GpuTexture* texture = nullptr;      // "tex0", texture unit 0
    const GpuTexture* texture1 = nullptr;     // "tex1", texture unit 3
    Primitive primitive = Primitive::triangles;
    int vertices = 3;
    int instances = 1;
};

class Device final : public GpuDevice {
public:
    // The device, made on first use; nullptr when the machine has none (no context).
    static Device* shared();
    // A device exists and its shader library compiled (compiling it on first use).
    static bool available();
    // Why available() is false, for a log line ("no GPU device", or the library's
    // problem); empty when it is true.
    static std::string unavailableReason();
    // A window host gives the device its context this way, before anything asks for the
    // device; false (and the context is dropped) when the device was already made.
    static bool useContext(std::unique_ptr<GlContext> context);
    // useContext(), then the device made with that context. Returns the context as the
    // device holds it, or nullptr when there is no device with it: the device was made
    // before (the context was dropped), or could not be set up with it (the device and
    // the context are gone). The device and its context live until the process ends, or
    // until end().
    static GlContext* startWith(std::unique_ptr<GlContext> context);
    // Destroys the device, its shader library and its context, for a host that lives in
    // another program and leaves it as it found it. Every resource made with the device
    // (renderers, pipelines, textures) must be gone before. Afterwards the device can be
    // made again (startWith, shared()), its shader source read afresh.
    static void end();

    ~Device() override;

    const char* name() const { return m_context->name(); }
    // Whether the context's GL_RENDERER is a software rasterizer (llvmpipe, softpipe,
    // swrast): there every full-window pass costs the processor about as much as a
    // style's own drawing.
    bool software() const { return isSoftwareRenderer(m_context->name()); }
    static bool isSoftwareRenderer(std::string_view glRenderer);
    // The shader library, compiled on first use; nullptr when the source is missing,
    // unreadable or does not compile (the compiler's message is then in
    // kShaderErrorPath). Never retried.
    const ShaderLibrary* library();
    // Why library() is absent, in this run's words (loadShaderLibrary); empty while it is
    // there or has not been asked for.
    const std::string& libraryProblem() const { return m_libraryProblem; }

    // The pipeline for this combination, shared by everyone who holds it; nullptr when a
    // function is missing or linking fails (then nothing is cached and the next call tries
    // again). The cache holds no pipeline itself: one that no renderer uses any more (a
    // style no longer shown) is deleted with its program, and linked again when asked for.
    // `variants` (shader_library.h) are asked of the fragment; those its section has are
    // compiled in and end its key ("vfull/f_board/none/80/false/GLIMFEN_BOARD").
    std::shared_ptr<Pipeline> pipeline(const std::string& vertex, const std::string& fragment,
                                       NativeStyle::Particles blend, PixelFormat format, bool fade,
                                       const std::vector<std::string>& variants = {});
    static std::string pipelineKey(const std::string& vertex, const std::string& fragment,
                                   NativeStyle::Particles blend, PixelFormat format, bool fade,
                                   const std::vector<std::string>& variants = {});
    // Pipelines in use.
    std::size_t pipelineCount() const;

    // The 1 x 1 placeholder, one pixel (0, 0, 0, 0), format 70.
    const std::shared_ptr<Texture>& placeholder();

    // GpuDevice: the picture as an 8-bit RGBA texture (format 70), linear filtering.
    std::shared_ptr<GpuTexture> makeTexture(const Image& image) override;
    // The longest side a drawable may have: the smaller of the largest texture and the
    // largest viewport; 0 when it cannot be asked.
    int maxDrawableSide();
    // A render target (format 80 or 115), optionally with a full mipmap chain.
    std::shared_ptr<Texture> makeRenderTexture(int w, int h, PixelFormat format, bool mipmapped);
    // A buffer of length bytes for records; nullptr on failure.
    std::shared_ptr<Buffer> makeBuffer(std::size_t length);

    // Encoding. A pass draws into one texture; false when the target cannot be bound
    // (the caller skips the pass).
    bool beginPass(Texture& target, LoadAction load, const Float4& clearColour);
    void draw(const DrawCall& call);
    void endPass();
    void generateMipmaps(Texture& texture);
    // Hands the encoded work to the GPU without waiting for it.
    void commit();
    // Waits until the GPU has finished everything (timing and read-back only).
    void finish();
    // The texture's pixels as 8-bit RGBA, row 0 = the top of the picture.
    Image readPixels(const Texture& texture);
    // The same rows as 32-bit words 0xAARRGGBB in native byte order (Qt's RGB32 and
    // ARGB32 layouts) into `rows`, bytesPerLine apart; false when they cannot be read.
    bool readPixelsBGRA(const Texture& texture, void* rows, int bytesPerLine);
    // Only `count` rows from `first` on (same numbering), into `rows`.
    bool readPixelsBGRA(const Texture& texture, void* rows, int bytesPerLine, int first, int count);

    // For window hosts, with the device's context current on the window: stretches the
    // colour target over the framebuffer (0 = the surface's default one) of w x h pixels
    // with a linear filter. Window framebuffers count rows from the bottom, so the
    // target is flipped on the way: its top row lands at the top of the window.
    void presentTo(const Texture& drawable, std::uint32_t framebuffer, int w, int h);
    // Fills the window system's framebuffer (w x h device pixels) with opaque black: a
    // window before its first frame.
    void clearFramebuffer(std::uint32_t framebuffer, int w, int h);

    bool makeCurrent() { return m_context->makeCurrent(); }

private:
    explicit Device(std::unique_ptr<GlContext> context);
    bool setUp();

    std::unique_ptr<GlContext> m_context;
    std::once_flag m_libraryOnce;
    std::unique_ptr<ShaderLibrary> m_library;
    std::string m_libraryProblem;
    std::unordered_map<std::string, std::weak_ptr<Pipeline>> m_pipelines;
    std::shared_ptr<Texture> m_placeholder;
    int m_maxDrawableSide = 0;
    bool m_placeholderTried = false;
    std::uint32_t m_vertexArray = 0;  // the empty VAO every draw uses (no vertex attributes)
    std::uint32_t m_uniformBuffer = 0; // the 208-byte block, rewritten per draw
    Texture* m_target = nullptr;       // the pass being encoded
};

} // namespace glimfen::render
