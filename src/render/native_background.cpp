/*
 * Draws the animated background of one view, frame by frame. apply() turns settings into
 * pipelines, uniforms and a model; the view's delegate then calls render(), which advances the
 * model and draws its records in order: the optional board, the optional glow, then the
 * full-screen pass with particles over it. The passes of a frame share one copy of m_uniforms and
 * buffer pools that rotate together. A new model key or view size rebuilds model, picture and
 * board, while a quality change only resizes the drawable. Without a device or applied settings
 * render() returns at once.
 */
#include "render/native_background.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/style_setup.h"

namespace glimfen::render {

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Fills in for an empty value list in mainPass, so that the full-screen draw still has a record to
// read.
const Records& oneZeroRecord()
{
    static const Records one{Float4{0, 0, 0, 0}};
    return one;
}

} // namespace

NativeBackground::NativeBackground(std::unique_ptr<RenderView> view, Clock clock)
    : m_view(std::move(view)), m_device(Device::shared()), m_clock(std::move(clock))
{
    // The zero point of uniforms.real, which keeps that value small enough for a float to hold
    // finely.
    m_started = now();
    m_view->setPaused(true);
    m_view->setDelegate([this] { render(); });
}

NativeBackground::~NativeBackground()
{
    // The delegate captures this, and m_view is declared first, so it is destroyed after the other
    // members. Clearing the delegate keeps a late frame from calling render() on members that are
    // gone.
    m_view->setDelegate({});
}

bool NativeBackground::available()
{
    return Device::available();
}

double NativeBackground::now() const
{
    return m_clock ? m_clock() : steadySeconds();
}

// Comparing bytes is stricter than comparing floats: 0 and -0 count as different. The cost of such
// a mismatch is one extra frame in apply().
bool NativeBackground::Look::operator==(const Look& other) const
{
    // The uniform block has no padding (style_model.h): its bytes are its values.
    return width == other.width && height == other.height && backingScale == other.backingScale &&
           qualityScale == other.qualityScale && modelKey == other.modelKey && lookKey == other.lookKey &&
           fragment == other.fragment &&
           particles == other.particles && board == other.board && boardBlend == other.boardBlend &&
           boardGlow == other.boardGlow && renderScale == other.renderScale &&
           std::memcmp(&filled, &other.filled, sizeof filled) == 0;
}

// Used both for the look about to be compared and for the one just drawn, so a resize or a quality
// change while paused makes the two differ as well.
void NativeBackground::takeView(Look& look) const
{
    const SizeF b = m_view->bounds();
    look.width = b.width;
    look.height = b.height;
    look.backingScale = m_view->backingScale();
    look.qualityScale = m_qualityScale;
}

// The uniforms are filled into a fresh block, not taken from m_uniforms. That one also carries
// time, pointer and strips, which change without new settings and would make equal settings look
// different.
NativeBackground::Look NativeBackground::lookOf(const NativeSettings& settings)
{
    Look look;
    fillUniforms(look.filled, settings);
    look.modelKey = glimfen::modelKey(settings, look.filled);
    look.lookKey = glimfen::lookKey(settings, look.filled);
    look.fragment = settings.style.fragment;
    look.particles = settings.style.particles;
    look.board = settings.style.board;
    look.boardBlend = settings.style.boardBlend;
    look.boardGlow = settings.style.boardGlow;
    look.renderScale = settings.style.renderScale;
    return look;
}

void NativeBackground::apply(const NativeSettings& settings)
{
    m_settings = settings;
    m_applied = lookOf(settings);
    const NativeStyle& style = m_settings->style;
    using P = NativeStyle::Particles;

    // Pipelines are asked for by the format of the target they draw into: bgra8Unorm for the
    // drawable, rgba16Float for the board. Without a device they stay null and render() stops at
    // its first check.
    if (m_device) {
        // A board style's full-screen pass is compiled for the board alone.
        m_pipeline = m_device->pipeline("vfull", style.fragment, P::none, PixelFormat::bgra8Unorm, false,
                                        style.board != NativeStyle::Board::none
                                            ? std::vector<std::string>{"GLIMFEN_BOARD"}
                                            : std::vector<std::string>{});
        m_particlePipeline = style.particles != P::none
                                 ? m_device->pipeline("vpart", "fpart", style.particles, PixelFormat::bgra8Unorm, false)
                                 : nullptr;
        m_particleRound =
            style.particles != P::none
                ? m_device->pipeline("vpart", "fpart_round", style.particles, PixelFormat::bgra8Unorm, false)
                : nullptr;
    }
    // The glow's pipelines are made when the budget first lowers the quality.
    m_bloomTried = false;
    // These belong to the previous style's fragment, so they are dropped even if the new style
    // also glows.
    m_bloomPipeline.reset();
    m_bloomPass.reset();
    m_bloomTexture.reset();
    if (m_device && style.board != NativeStyle::Board::none) {
        m_boardParticles = m_device->pipeline("vpart", "fpart", style.boardBlend, PixelFormat::rgba16Float, false);
        m_boardRound = m_device->pipeline("vpart", "fpart_round", style.boardBlend, PixelFormat::rgba16Float, false);
        m_boardFade = m_device->pipeline("vfull", "f_fadeboard", P::none, PixelFormat::rgba16Float, true);
    } else {
        m_boardParticles.reset();
        m_boardRound.reset();
        m_boardFade.reset();
        m_boardTexture.reset();
    }

    fillUniforms(m_uniforms, *m_settings); // colours, brightness, density, offsets, extra
    m_view->setPreferredFps(cappedFps());

    const std::string newModelKey = glimfen::modelKey(*m_settings, m_uniforms);
    const std::string newLookKey = glimfen::lookKey(*m_settings, m_uniforms);
    // An unchanged model key keeps the running simulation. Speed and pointer settings are handed
    // to the kept model directly, and the picture is asked for again only when the look key
    // differs.
    if (newModelKey == m_modelKey && m_model) {
        m_model->speed = m_settings->speed;
        m_model->mouse = m_settings->mouse;
        if (newLookKey != m_lookKey) {
            m_lookKey = newLookKey;
            requestTexture();
        }
    } else {
        m_modelKey = newModelKey;
        m_lookKey = newLookKey;
        // resizeDrawable() builds the new model from m_uniforms, so it must come after
        // fillUniforms above.
        m_model.reset();
        resizeDrawable();
    }
    // A running view shows the change at its next frame; a paused one has to be told. m_drawn is
    // empty until a frame has been drawn, so the first apply() while paused asks for one.
    if (m_view->paused()) {
        Look now = m_applied;
        takeView(now);
        if (!(m_drawn && *m_drawn == now))
            m_view->drawNow();
    }
}

// Starts the style afresh for the current bounds: the model is built in points, not pixels, and
// the board is dropped so that old trails do not carry over to the new model.
void NativeBackground::resizeDrawable()
{
    if (!m_settings)
        return;
    const SizeF b = sizeDrawable();
    m_model = buildModel(*m_settings, m_uniforms, b.width, b.height);
    requestTexture();
    m_boardTexture.reset();
}

void NativeBackground::requestTexture()
{
    // Retries use this copy, so a late picture matches the moment it was first asked for, not the
    // uniforms of some later frame.
    m_textureUniforms = m_uniforms;
    m_textureTries = 1;
    m_framesSinceTry = 0;
    m_texture = m_device && m_model ? m_model->texture(m_device, m_textureUniforms) : nullptr;
}

// The first request counts as try 1. With 4 tries set 30 frames apart, a failing picture is asked
// for again on the 30th, 60th and 90th drawn frame and then left alone until requestTexture()
// resets the counters.
void NativeBackground::retryTexture()
{
    // Models without a picture answer nothing as cheaply: they are asked a few times too.
    if (m_texture || !m_device || !m_model || m_textureTries < 1 || m_textureTries >= textureTries)
        return;
    if (++m_framesSinceTry < textureRetryFrames)
        return;
    ++m_textureTries;
    m_framesSinceTry = 0;
    m_texture = m_model->texture(m_device, m_textureUniforms);
}

// Pixels per point is the product of the three scales: a 1920 x 1080 view at render scale 0.5,
// backing scale 2 and quality 0.5 gives k = 0.5 and a 960 x 540 drawable. With a largest side of
// 16384, a 20000 x 1000 view at k = 1 drops to k = 0.8192, so 16384 x 819. Sides are at least 1
// pixel, and an empty view does not divide by zero.
SizeF NativeBackground::sizeDrawable()
{
    const SizeF b = m_view->bounds();
    double k = m_settings->style.renderScale * m_view->backingScale() * m_qualityScale;
    // A view larger than the GL can draw (a root window across many monitors) gets the
    // largest drawable that fits, of the same shape, stretched over it.
    if (const int side = m_device ? m_device->maxDrawableSide() : 0; side > 0)
        k = std::min({k, side / std::max(b.width, 1.0), side / std::max(b.height, 1.0)});
    m_view->setDrawableSize(int(std::max(std::round(b.width * k), 1.0)), int(std::max(std::round(b.height * k), 1.0)));
    // render() compares the bounds with this size to notice a resize, so it must be written
    // whenever the drawable is sized for new bounds.
    m_uniforms.size = {float(b.width), float(b.height)};
    m_uniforms.pxPerPt = {float(k), float(k)};
    return b;
}

int NativeBackground::cappedFps() const
{
    const int fps = m_settings ? m_settings->fps : m_view->preferredFps();
    return m_fpsCap > 0 ? std::min(fps, m_fpsCap) : fps;
}

void NativeBackground::setQuality(double scale, int fpsCap)
{
    // Zero, negative, NaN and anything from 1 up all become 1, the full quality.
    scale = scale > 0 && scale < 1 ? scale : 1.0;
    const bool rescale = scale != m_qualityScale;
    m_qualityScale = scale;
    m_fpsCap = std::max(fpsCap, 0);
    // Scale and cap are already stored, so a call made before the first apply() takes effect when
    // the settings arrive.
    if (!m_settings)
        return;
    m_view->setPreferredFps(cappedFps());
    if (rescale && m_model)
        sizeDrawable(); // the model is in points and goes on; the board follows the size
}

void NativeBackground::setStrips(const Float4& widths, const Float4& fades, const Float4& darkness)
{
    m_uniforms.stripW = widths;
    m_uniforms.stripS = fades;
    m_uniforms.stripO = darkness;
    // Strips are not part of Look, so apply() would not notice them; a paused view is redrawn here
    // without a comparison.
    if (m_view->paused())
        m_view->drawNow();
}

void NativeBackground::setStrips(const EdgeStrips& strips)
{
    const EdgeStrips::ShaderValues v = strips.shaderValues();
    setStrips(v.w, v.s, v.o);
}

void NativeBackground::setMouse(double x, double y)
{
    m_uniforms.mouse = {float(x), float(y)};
}

void NativeBackground::setRunning(bool running)
{
    if (running == this->running())
        return;
    // The pause must not count as elapsed time: with no previous frame, the first step after it is
    // 0.
    m_lastFrame = 0;
    m_view->setPaused(!running);
}

void NativeBackground::render()
{
    if (!m_pipeline || !m_device || !m_settings)
        return;
    const NativeStyle& style = m_settings->style;
    const SizeF b = m_view->bounds();
    // Compared as floats because the stored size is one; a double such as 1000.1 would differ from
    // its own float copy on every frame and rebuild the model each time.
    if (float(b.width) != m_uniforms.size.x || float(b.height) != m_uniforms.size.y)
        resizeDrawable();

    const double t = now();
    // A step is capped at 0.1 s, so a stall of 2 s moves the style on by 0.1 s times its speed
    // instead of making it jump.
    const double dt = m_lastFrame == 0 ? 0.0 : std::min(t - m_lastFrame, 0.1);
    m_lastFrame = t;
    m_styleTime += m_settings->speed * dt;
    // A speed that is not a finite number (the readers clamp theirs; whoever builds the
    // settings by hand may not) would leave the style time undefined for good.
    if (!std::isfinite(m_styleTime))
        m_styleTime = 0;
    // Wrapped because a float grows coarser with size: just below 100000 its step is about 0.008
    // s. A style time of 100003.5 is passed on as 3.5.
    m_uniforms.t = float(std::fmod(m_styleTime, 100000.0));
    m_uniforms.real = float(t - m_started);
    // Moves once per frame for all pools, 0, 1, 2, 0, so a buffer is written again only after two
    // other frames have used the other two.
    m_poolIndex = (m_poolIndex + 1) % 3;

    const auto simStart = std::chrono::steady_clock::now();
    const FrameData frame = m_model ? m_model->frame(dt, m_styleTime, m_uniforms) : FrameData{};
    const auto simEnd = std::chrono::steady_clock::now();
    m_timing.simulation = std::chrono::duration<double>(simEnd - simStart).count();
    // Stays 0 when the frame is given up before the commit.
    m_timing.encoding = 0;

    m_uniforms.pad.x = float(frame.count);
    // Written before the copy below is taken, so the model's values reach the passes of this same
    // frame.
    if (frame.zw) {
        m_uniforms.extra.z = frame.zw->x;
        m_uniforms.extra.w = frame.zw->y;
    }

    Texture* drawable = m_view->currentDrawable();
    if (!drawable || !m_device->makeCurrent())
        return; // the simulation has advanced; nothing is drawn
    retryTexture();

    ShaderUniforms copy = m_uniforms;
    const GpuTexture* mainTexture = m_texture.get();
    const GpuTexture* glow = nullptr;
    // Without a board the pass falls back to the model's picture. The glow is drawn separately
    // only at lowered quality; otherwise the full-screen pass makes it from the board itself.
    if (style.board != NativeStyle::Board::none) {
        // The full-screen pass of a board style is compiled for the board (GLIMFEN_BOARD).
        if (Texture* board = boardPass(style, frame, copy)) {
            mainTexture = board;
            if (m_qualityScale < 1)
                glow = bloomPass(*board, copy);
        }
    }
    if (!mainPass(*drawable, frame, copy, mainTexture, glow))
        return;
    m_view->present(*drawable);
    m_device->commit();
    // Recorded only after a frame was really presented. A frame given up earlier leaves the old
    // look, so apply() on a paused view will ask again.
    m_drawn = m_applied;
    takeView(*m_drawn);
    m_timing.encoding = std::chrono::duration<double>(std::chrono::steady_clock::now() - simEnd).count();
}

Texture* NativeBackground::boardPass(const NativeStyle& style, const FrameData& frame, const ShaderUniforms& u)
{
    Texture* board = ensureBoard();
    if (!board || !m_boardParticles)
        return nullptr;
    // A trails board keeps its contents from frame to frame and is cleared only when newly made; a
    // fresh board is cleared each time.
    const bool clear = style.board == NativeStyle::Board::fresh || m_boardFresh;
    m_boardFresh = false;
    // A separate copy, so that pad.y and the fade strength in extra.w reach the board's draws
    // while the main pass keeps its own values.
    ShaderUniforms boardCopy = u;
    boardCopy.pad.y = 1;
    boardCopy.extra.w = frame.boardFade;
    if (m_device->beginPass(*board, clear ? LoadAction::clear : LoadAction::load, Float4{0, 0, 0, 0})) {
        if (clear && m_boardClears < INT_MAX)
            ++m_boardClears;
        // The fade comes before the particles: it dims what earlier frames left, and this frame's
        // particles are then added at full strength.
        if (style.board == NativeStyle::Board::trails && frame.boardFade > 0 && m_boardFade) {
            DrawCall fade;
            fade.pipeline = m_boardFade.get();
            fade.uniforms = &boardCopy;
            m_device->draw(fade);
        }
        drawParticles(frame.boardParticles, PoolKind::boardParticles, m_boardParticles.get(), m_boardRound.get(),
                      boardCopy, m_device->placeholder().get());
        m_device->endPass();
    }
    // Has to wait for the end of the pass, when the board is complete. bloomPass reads the smaller
    // levels made here.
    if (style.boardGlow && board->mipmapLevels() >= 2)
        m_device->generateMipmaps(*board);
    return board;
}

Texture* NativeBackground::bloomPass(Texture& board, const ShaderUniforms& u)
{
    // The glow needs the board's level 2 at the least.
    if (!m_settings || !m_settings->style.boardGlow || board.mipmapLevels() < 3)
        return nullptr;
    // Tried once per apply(), so a style without the variant does not ask for pipelines again on
    // every frame.
    if (!m_bloomTried) {
        m_bloomTried = true;
        m_bloomPipeline = m_device->pipeline("vfull", m_settings->style.fragment, NativeStyle::Particles::none,
                                             PixelFormat::bgra8Unorm, false, {"GLIMFEN_BOARD", "GLIMFEN_BLOOM"});
        // A style whose pass has no such variant draws its glow itself.
        if (m_bloomPipeline && !m_bloomPipeline->compiledWith("GLIMFEN_BLOOM"))
            m_bloomPipeline.reset();
        m_bloomPass = m_bloomPipeline ? m_device->pipeline("vfull", "f_bloom", NativeStyle::Particles::none,
                                                           PixelFormat::rgba16Float, false)
                                      : nullptr;
    }
    if (!m_bloomPipeline || !m_bloomPass)
        return nullptr;
    // The size of the board's level 2, so that the pass draws one pixel a texel of it.
    const int w = std::max(board.width() >> 2, 1), h = std::max(board.height() >> 2, 1);
    if (!m_bloomTexture || m_bloomTexture->width() != w || m_bloomTexture->height() != h)
        m_bloomTexture = m_device->makeRenderTexture(w, h, PixelFormat::rgba16Float, false);
    if (!m_bloomTexture || !m_device->beginPass(*m_bloomTexture, LoadAction::clear, Float4{0, 0, 0, 0}))
        return nullptr;
    DrawCall bloom;
    bloom.pipeline = m_bloomPass.get();
    bloom.uniforms = &u;
    bloom.texture = &board;
    m_device->draw(bloom);
    m_device->endPass();
    return m_bloomTexture.get();
}

bool NativeBackground::mainPass(Texture& drawable, const FrameData& frame, const ShaderUniforms& u,
                                const GpuTexture* mainTexture, const GpuTexture* glow)
{
    if (!m_device->beginPass(drawable, LoadAction::clear, Float4{0, 0, 0, 1}))
        return false;
    const GpuTexture* placeholder = m_device->placeholder().get();
    // An empty list, or one whose buffer could not be filled, is replaced by the single zero
    // record.
    Buffer* values = frame.values.empty() ? nullptr : frameBuffer(frame.values, PoolKind::values);
    if (!values)
        values = frameBuffer(oneZeroRecord(), PoolKind::values);
    DrawCall full;
    // The variant that reads the glow is chosen only when there is a glow texture to bind;
    // otherwise the normal pipeline runs.
    full.pipeline = glow && m_bloomPipeline ? m_bloomPipeline.get() : m_pipeline.get();
    full.uniforms = &u;
    full.values = values;
    full.texture = mainTexture ? mainTexture : placeholder;
    full.texture1 = glow;
    m_device->draw(full);
    // Particles take the model's picture or the placeholder, not mainTexture, which may be the
    // board.
    drawParticles(frame.particles, PoolKind::particles, m_particlePipeline.get(), m_particleRound.get(), u,
                  m_texture ? m_texture.get() : placeholder);
    m_device->endPass();
    return true;
}

void NativeBackground::drawParticles(const Records& particles, PoolKind kind, const Pipeline* full,
                                     const Pipeline* round, const ShaderUniforms& u, const GpuTexture* texture)
{
    // A null pipeline means the style has no such particles or the pipeline could not be made; the
    // draw is then left out and the rest of the pass goes on.
    if (!full || particles.empty())
        return;
    Buffer* buffer = frameBuffer(particles, kind);
    if (!buffer)
        return;
    DrawCall parts;
    parts.pipeline = particlePipelineFor(particles, full, round);
    parts.uniforms = &u;
    parts.records = buffer;
    parts.texture = texture;
    // One four-cornered strip is drawn per particle. Thirty records make 30 / 3 = 10 instances; a
    // leftover of one or two records is dropped by the division.
    parts.primitive = Primitive::triangleStrip;
    parts.vertices = 4;
    parts.instances = int(particles.size() / 3);
    m_device->draw(parts);
}

const Pipeline* NativeBackground::particlePipelineFor(const Records& particles, const Pipeline* full,
                                                     const Pipeline* round)
{
    if (!round)
        return full;
    // Kinds 0, 1, 3 and 4 (see vpart): the kind is the w of each particle's second record.
    for (std::size_t i = 1; i < particles.size(); i += 3) {
        const float k = particles[i].w;
        if (!(k == 0 || k == 1 || k == 3 || k == 4))
            return full;
    }
    return round;
}

// Returns this frame's buffer of the pool, filled from the start. The pointer stays owned by the
// pool, and a second call for the same kind in the same frame overwrites the first one's records.
Buffer* NativeBackground::frameBuffer(const Records& records, PoolKind kind)
{
    const auto index = std::size_t(kind);
    if (index >= m_pools.size())
        return nullptr;
    auto& pool = m_pools[index];
    const std::size_t bytes = records.size() * sizeof(Float4);
    const std::size_t need = std::max<std::size_t>(bytes, 16);
    // The three buffers are made with equal lengths, so checking the first is enough. New ones get
    // twice the need to leave room for growth: 30 records are 480 bytes and give 960-byte buffers.
    // If one cannot be made the pool stays short, and the next call tries again.
    if (!(pool.size() == 3 && pool[0]->length() >= need)) {
        if (!m_device)
            return nullptr;
        std::vector<std::shared_ptr<Buffer>> made;
        for (int i = 0; i < 3; ++i)
            if (auto b = m_device->makeBuffer(2 * need))
                made.push_back(std::move(b));
        pool = std::move(made);
        if (pool.size() < 3)
            return nullptr;
    }
    Buffer* buffer = pool[std::size_t(m_poolIndex)].get();
    if (!buffer->write(records.data(), bytes))
        return nullptr;
    return buffer;
}

// The board is made on first use and remade when the drawable's size changes, which is how a
// quality change reaches it.
Texture* NativeBackground::ensureBoard()
{
    const int w = m_view->drawableWidth(), h = m_view->drawableHeight();
    if (m_boardTexture && m_boardTexture->width() == w && m_boardTexture->height() == h)
        return m_boardTexture.get();
    if (!m_device || !m_settings || w < 1 || h < 1)
        return nullptr;
    m_boardTexture = m_device->makeRenderTexture(w, h, PixelFormat::rgba16Float, m_settings->style.boardGlow);
    // A new texture has no defined contents, so this makes the next board pass clear it even for a
    // trails style.
    m_boardFresh = true;
    return m_boardTexture.get();
}

} // namespace glimfen::render
