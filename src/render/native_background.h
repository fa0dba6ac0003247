#pragma once
// The native renderer of one screen: takes NativeSettings through apply(), keeps the
// style's simulation, and on every frame advances it, fills the uniform block and
// encodes up to three kinds of GPU work through the device: a pass into the persistent
// board texture, the style's full-screen pass, and the instanced particle pass.
//
// Frame logic only: every GL call is behind Device (device.h). Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/style_model.h"
#include "render/device.h"
#include "render/render_view.h"
#include "settings/edge_strips.h"

namespace glimfen::render {

class NativeBackground {
public:
    // Seconds of a monotonic clock. The default is std::chrono::steady_clock; tools that
    // render at a fixed frame rate give their own.
    using Clock = std::function<double()>;

    // Owns the view; the view is paused, asks this renderer to draw its frames, and its
    // colour target is 8-bit (format 80). Works without a device too (then it never draws).
    explicit NativeBackground(std::unique_ptr<RenderView> view, Clock clock = {});
    ~NativeBackground();
    NativeBackground(const NativeBackground&) = delete;
    NativeBackground& operator=(const NativeBackground&) = delete;

    // A device exists and the shader library compiled: hosts check this first.
    static bool available();

    RenderView& view() { return *m_view; }

    // Takes new settings; while paused, draws one frame when they change what a frame
    // shows (applying the settings it drew last draws nothing).
    void apply(const NativeSettings& settings);
    // Edge strips as the shaders take them: widths, fades (both in points) and darkness,
    // each (left, right, top, bottom). Draws one frame when paused.
    void setStrips(const Float4& widths, const Float4& fades, const Float4& darkness);
    // The screen's strips record, through its shader values.
    void setStrips(const EdgeStrips& strips);
    // Pointer in points from the top-left corner, y down; -9999 when not on this screen.
    void setMouse(double x, double y);
    bool running() const { return !m_view->paused(); }
    void setRunning(bool running);
    // The desktop's CPU budget: the drawable at `scale` (0 < scale <= 1) times the style's
    // render scale, and at most `fpsCap` frames a second (0: the settings' rate). A new
    // scale takes effect at once without rebuilding the model (the board is remade at the
    // new size); 1 and 0 restore what the settings say.
    void setQuality(double scale, int fpsCap);
    double qualityScale() const { return m_qualityScale; }
    // One frame now (the saver keeps the view paused and drives frames itself).
    void drawFrame() { m_view->drawNow(); }

    // The view's drawing delegate: one frame.
    void render();

    // The three buffer pools of a renderer, each rotating over three buffers.
    enum class PoolKind { values, particles, boardParticles };
    // Per-renderer GPU resources: the records in a buffer of pool `kind`, and the board at
    // the drawable size.
    Buffer* frameBuffer(const Records& records, PoolKind kind);
    Texture* ensureBoard();

    // State, for hosts, tools and tests.
    const ShaderUniforms& uniforms() const { return m_uniforms; }
    const std::optional<NativeSettings>& settings() const { return m_settings; }
    StyleModel* model() const { return m_model.get(); }
    const std::shared_ptr<GpuTexture>& texture() const { return m_texture; }
    const std::shared_ptr<Texture>& boardTexture() const { return m_boardTexture; }
    const std::string& modelKey() const { return m_modelKey; }
    const std::string& lookKey() const { return m_lookKey; }
    const std::vector<std::shared_ptr<Buffer>>& pool(PoolKind kind) const { return m_pools[std::size_t(kind)]; }
    int poolIndex() const { return m_poolIndex; }
    double styleTime() const { return m_styleTime; }
    const std::shared_ptr<Pipeline>& pipeline() const { return m_pipeline; }
    const std::shared_ptr<Pipeline>& particlePipeline() const { return m_particlePipeline; }
    const std::shared_ptr<Pipeline>& boardParticlesPipeline() const { return m_boardParticles; }
    // The particle pipeline a draw of these records uses: the lighter fpart_round one when
    // every particle is of a kind it handles (and it compiled), else the full one.
    static const Pipeline* particlePipelineFor(const Records& particles, const Pipeline* full,
                                               const Pipeline* round);
    const std::shared_ptr<Pipeline>& boardFadePipeline() const { return m_boardFade; }
    // The glow read from tex1 (GLIMFEN_BLOOM), made when a frame is first drawn at a lowered
    // quality; and the target of the last frame that used it.
    const std::shared_ptr<Pipeline>& bloomPipeline() const { return m_bloomPipeline; }
    const std::shared_ptr<Texture>& bloomTexture() const { return m_bloomTexture; }
    // How often a board pass started by clearing the board (it stops counting at the
    // largest int rather than overflow: a fresh board is cleared on every frame).
    int boardClears() const { return m_boardClears; }
    // A model picture whose upload failed is asked for again on later frames: this many
    // times in all at most, retryFrames drawn frames apart.
    static constexpr int textureTries = 4;
    static constexpr int textureRetryFrames = 30;
    // How often the model's picture was asked for since the model or its look changed.
    int textureRequests() const { return m_textureTries; }

    // Where the processor time of the last drawn frame went, in seconds.
    struct Timing {
        double simulation = 0; // the model's frame()
        double encoding = 0;   // everything else in render(), up to the commit
    };
    const Timing& lastTiming() const { return m_timing; }

private:
    void resizeDrawable();
    // Asks the model for its picture, with the uniforms of this moment (kept for retries).
    void requestTexture();
    void retryTexture();
    // The drawable size and u.pxPerPt for the bounds, render scale, backing scale and
    // quality scale; the size in points.
    SizeF sizeDrawable();
    int cappedFps() const;
    // The pass into the board texture; the board, or nothing when the style draws without
    // one this frame.
    Texture* boardPass(const NativeStyle& style, const FrameData& frame, const ShaderUniforms& u);
    // With the quality lowered, a glow style's glow drawn once at a quarter of the board's
    // size (f_bloom), for its pass's GLIMFEN_BLOOM variant to read; nothing when the style
    // has no such variant or the pass could not be drawn (then the pass reads the board).
    Texture* bloomPass(Texture& board, const ShaderUniforms& u);
    // The full-screen pass and the particles over it; false when the pass could not begin.
    // glow: the bloom pass's target, for the GLIMFEN_BLOOM variant, or nullptr.
    bool mainPass(Texture& drawable, const FrameData& frame, const ShaderUniforms& u, const GpuTexture* mainTexture,
                  const GpuTexture* glow);
    // One instanced draw of particle records (three records a particle), in the lighter
    // round pipeline where every particle allows it.
    void drawParticles(const Records& particles, PoolKind kind, const Pipeline* full, const Pipeline* round,
                       const ShaderUniforms& u, const GpuTexture* texture);
    double now() const;

    std::unique_ptr<RenderView> m_view;
    Device* m_device = nullptr; // stands for the command queue: absent without a device
    std::shared_ptr<Pipeline> m_pipeline;
    std::shared_ptr<Pipeline> m_particlePipeline;
    std::shared_ptr<Pipeline> m_particleRound; // fpart_round, for draws of round kinds only
    std::shared_ptr<Pipeline> m_boardParticles;
    std::shared_ptr<Pipeline> m_boardRound;
    std::shared_ptr<Pipeline> m_boardFade;
    std::shared_ptr<Pipeline> m_bloomPipeline; // the full-screen pass reading tex1's glow
    std::shared_ptr<Pipeline> m_bloomPass;     // f_bloom
    std::shared_ptr<Texture> m_bloomTexture;
    bool m_bloomTried = false;
    std::optional<NativeSettings> m_settings;
    // What a frame shows of the settings: the passes' shaders, the model's and the look's
    // keys, the render scale and the uniforms the settings fill; and the view's size,
    // backing scale and quality scale it was drawn at. The speed and the frame rate are
    // not in it: a still frame does not show them.
    struct Look {
        double width = 0;
        double height = 0;
        double backingScale = 0;
        double qualityScale = 0;
        std::string modelKey;
        std::string lookKey;
        std::string fragment;
        NativeStyle::Particles particles = NativeStyle::Particles::none;
        NativeStyle::Board board = NativeStyle::Board::none;
        NativeStyle::Particles boardBlend = NativeStyle::Particles::none;
        bool boardGlow = false;
        double renderScale = 0;
        ShaderUniforms filled;
        bool operator==(const Look& other) const;
    };
    // The settings' part of a look, and the view's.
    static Look lookOf(const NativeSettings& settings);
    void takeView(Look& look) const;
    Look m_applied;              // the settings' part, of the settings applied last
    std::optional<Look> m_drawn; // what the last frame drawn showed
    ShaderUniforms m_uniforms;
    double m_styleTime = 0;
    double m_lastFrame = 0; // 0: no previous frame
    Clock m_clock;
    double m_started = 0;
    std::unique_ptr<StyleModel> m_model;
    std::shared_ptr<GpuTexture> m_texture;
    ShaderUniforms m_textureUniforms;
    int m_textureTries = 0;
    int m_framesSinceTry = 0;
    std::string m_modelKey;
    std::shared_ptr<Texture> m_boardTexture;
    bool m_boardFresh = true;
    std::string m_lookKey;
    std::array<std::vector<std::shared_ptr<Buffer>>, 3> m_pools;
    int m_poolIndex = 0;
    double m_qualityScale = 1;
    int m_fpsCap = 0;

    int m_boardClears = 0;
    Timing m_timing;
};

} // namespace glimfen::render
