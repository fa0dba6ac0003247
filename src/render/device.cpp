/*
 * Creates one shared GL device on first use and does the renderer's GL work through it: building
 * textures, buffers and pipelines, encoding passes, presenting, and reading pixels back. shared()
 * takes the context a host handed over or makes a surfaceless EGL one, with a mutex guarding that
 * hand-over. A frame runs beginPass, draw and endPass, after which the target can be mipmapped,
 * presented or read; draws outside a pass are ignored. Creating, presenting and reading make the
 * context current first and give up quietly when that fails. Resource destructors come back
 * through shared(), so resources must be released before end().
 */
#include "render/device.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "render/egl_context.h"
#include "render/gl_api.h"

namespace glimfen::render {

namespace {

// Guards the three variables below. It is not recursive, and the destructors of Texture, Buffer
// and Pipeline lock it through shared(), so none of them may run while it is held.
std::mutex g_deviceMutex;
// Set before the first attempt, so a failed one is not repeated on later calls; end() clears it.
bool g_deviceTried = false;
// Destroyed only by end(): otherwise the device lives until the process ends, like the
// context it owns.
Device* g_device = nullptr;
// A context from useContext(), waiting here until shared() takes it.
std::unique_ptr<GlContext> g_hostContext;

// Sampler units the prelude's samplers are bound to.
constexpr int kUnitTexture = 0, kUnitValues = 1, kUnitRecords = 2, kUnitTexture1 = 3;
// The deepest mipmap level any shader samples (textureLod(tex0, uv, 6.0) in the glow).
constexpr int kDeepestMipLevel = 6;

// Drops error flags that earlier, unrelated GL calls left (a host's, or an earlier failed
// sequence), so that a check after a sequence judges that sequence alone. Bounded: a lost
// context may report an error on every call.
void clearStaleErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

// The first call decides the outcome for later ones: a null result stays null until end(). A
// host's context that fails setUp() is not followed by an attempt with EGL, because the EGL branch
// runs only when no context was handed over.
Device* Device::shared()
{
    std::lock_guard lock(g_deviceMutex);
    if (!g_deviceTried) {
        g_deviceTried = true;
        std::unique_ptr<GlContext> context = std::move(g_hostContext);
        if (!context) {
            std::string why;
            context = EglSurfacelessContext::create(&why);
            if (!context)
                std::fprintf(stderr, "glimfen: no GPU device (%s)\n", why.c_str());
        }
        if (context) {
            std::unique_ptr<Device> d(new Device(std::move(context)));
            // On failure d is destroyed with the mutex still held. That does not deadlock, because
            // at this point the device has no pipelines, placeholder or library whose destructors
            // would call shared(). Keep resource creation out of setUp() for this reason.
            if (d->setUp())
                g_device = d.release();
        }
    }
    return g_device;
}

// Also false for a null context, and after an attempt that failed, since the flag records the
// attempt and not its success. A second call before the device is made replaces the context that
// was waiting.
bool Device::useContext(std::unique_ptr<GlContext> context)
{
    std::lock_guard lock(g_deviceMutex);
    if (g_deviceTried || !context)
        return false;
    g_hostContext = std::move(context);
    return true;
}

GlContext* Device::startWith(std::unique_ptr<GlContext> context)
{
    if (!useContext(std::move(context)))
        return nullptr;
    Device* d = shared();
    return d ? d->m_context.get() : nullptr;
}

// Without a device this still clears the flag and drops a waiting context, so a machine where the
// first attempt failed can be tried again.
void Device::end()
{
    Device* gone = nullptr;
    {
        std::lock_guard lock(g_deviceMutex);
        gone = g_device;
    }
    // Outside the lock, and while shared() still finds it: the destructor makes its
    // context current, and the resources it lets go delete their objects through it.
    delete gone;
    std::lock_guard lock(g_deviceMutex);
    g_device = nullptr;
    g_deviceTried = false;
    g_hostContext.reset();
}

// Can be slow the first time, as library() compiles the shaders.
bool Device::available()
{
    Device* d = shared();
    return d && d->library();
}

std::string Device::unavailableReason()
{
    Device* d = shared();
    if (!d)
        return "no GPU device";
    return d->library() ? std::string() : d->libraryProblem();
}

Device::Device(std::unique_ptr<GlContext> context) : m_context(std::move(context)) {}

bool Device::setUp()
{
    if (!m_context->makeCurrent())
        return false;
    clearStaleErrors(); // whatever the host did with its context before
    // A core profile context refuses to draw without a bound vertex array, even when the shaders
    // read no vertex attributes.
    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_uniformBuffer);
    if (!m_vertexArray || !m_uniformBuffer)
        return false;
    glBindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffer);
    // Storage is allocated once at the size of the block; draw() then only replaces its contents.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(ShaderUniforms), nullptr, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_uniformBuffer);
    return glGetError() == GL_NO_ERROR;
}

// The members are released by hand, before the context goes, because the placeholder's destructor
// reaches back into this device through shared() and needs its context current. end() therefore
// keeps g_device set until the delete has returned.
Device::~Device()
{
    if (!m_context->makeCurrent())
        return;
    m_pipelines.clear();
    m_placeholder.reset();
    m_library.reset();
    glDeleteBuffers(1, &m_uniformBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}

const ShaderLibrary* Device::library()
{
    // Runs once per device, also when it fails: a context that could not be made current here
    // leaves the library absent for this device's life, with the reason kept in m_libraryProblem.
    std::call_once(m_libraryOnce, [this] {
        if (!m_context->makeCurrent()) {
            m_libraryProblem = "the GL context could not be made current to compile the shaders";
            return;
        }
        m_library = loadShaderLibrary(shaderSourcePath(), kShaderErrorPath, &m_libraryProblem);
    });
    return m_library.get();
}

// The variants go into the key in the order given, so callers who want the same key must pass the
// same order; pipeline() sees to that by taking the library's order.
std::string Device::pipelineKey(const std::string& vertex, const std::string& fragment, NativeStyle::Particles blend,
                                PixelFormat format, bool fade, const std::vector<std::string>& variants)
{
    std::string key = vertex + "/" + fragment + "/" + glimfen::name(blend) + "/" + std::to_string(int(format)) + "/" +
                      (fade ? "true" : "false");
    for (const std::string& v : variants)
        key += "/" + v;
    return key;
}

std::shared_ptr<Pipeline> Device::pipeline(const std::string& vertex, const std::string& fragment,
                                           NativeStyle::Particles blend, PixelFormat format, bool fade,
                                           const std::vector<std::string>& variants)
{
    const ShaderLibrary* lib = library();
    if (!lib)
        return nullptr;
    // Besides existing, the two functions must be of the right stage: the first a vertex function,
    // the second not one.
    if (!lib->has(vertex) || !lib->has(fragment) || !lib->isVertex(vertex) || lib->isVertex(fragment))
        return nullptr;
    // Of the variants asked for, those the fragment has, in the library's order.
    std::vector<std::string> defines;
    // Filtering makes equal programs share one key. If the fragment has A and B, asking for {B, X,
    // A} and for {A, B} both give {A, B}; X is dropped without an error.
    for (const std::string& v : lib->variants(fragment))
        if (std::find(variants.begin(), variants.end(), v) != variants.end())
            defines.push_back(v);
    const std::string key = pipelineKey(vertex, fragment, blend, format, fade, defines);
    // The entry may outlive its pipeline. When lock() gives null the last holder has let go and
    // the program is deleted, so the code goes on to link a new one and overwrites the entry.
    if (const auto it = m_pipelines.find(key); it != m_pipelines.end())
        if (std::shared_ptr<Pipeline> p = it->second.lock())
            return p;
    if (!m_context->makeCurrent())
        return nullptr;
    const GLuint vs = lib->compileFunction(vertex);
    const GLuint fs = lib->compileFunction(fragment, defines);
    // No program is created unless both shaders compiled. In the failure branch one name may be 0,
    // which glDeleteShader ignores.
    const GLuint program = vs && fs ? glCreateProgram() : 0;
    if (!program) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return nullptr;
    }
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A linked program no longer needs its shaders. Detaching comes first because a shader that is
    // still attached is only marked for deletion.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return nullptr;
    }
    // Created only after a successful link, since from here on the Pipeline's destructor owns the
    // program.
    std::shared_ptr<Pipeline> p(new Pipeline);
    p->m_key = key;
    p->m_program = program;
    p->m_blend = blend;
    p->m_fade = fade;
    p->m_format = format;
    p->m_variants = defines;
    // Binding point 0 is where setUp() and draw() attach the uniform buffer. The index is invalid
    // when the linked program has no active block of this name.
    const GLuint block = glGetUniformBlockIndex(program, "Uniforms");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
    // glUniform1i acts on the program in use. The units are set once because they are stored in
    // the program. Samplers start at unit 0, and a draw fails if samplers of different types share
    // a unit. A location of -1 means the linker found no active sampler of that name.
    glUseProgram(program);
    if (const GLint l = glGetUniformLocation(program, "tex0"); l >= 0)
        glUniform1i(l, kUnitTexture);
    if (const GLint l = glGetUniformLocation(program, "tex1"); l >= 0)
        glUniform1i(l, kUnitTexture1);
    if (const GLint l = glGetUniformLocation(program, "values"); l >= 0)
        glUniform1i(l, kUnitValues);
    if (const GLint l = glGetUniformLocation(program, "records"); l >= 0)
        glUniform1i(l, kUnitRecords);
    glUseProgram(0);
    m_pipelines[key] = p;
    return p;
}

// Expired entries stay in the map until the same key is linked again, so the map's size would
// count too many.
std::size_t Device::pipelineCount() const
{
    std::size_t n = 0;
    for (const auto& [key, pipeline] : m_pipelines)
        n += pipeline.expired() ? 0 : 1;
    return n;
}

// Tried once: if the texture cannot be made, this keeps returning a null pointer, which draw()
// turns into binding texture 0.
const std::shared_ptr<Texture>& Device::placeholder()
{
    if (!m_placeholderTried) {
        m_placeholderTried = true;
        Image one{1, 1, {0, 0, 0, 0}};
        // The static cast holds because makeTexture() creates nothing but Texture objects.
        m_placeholder = std::static_pointer_cast<Texture>(makeTexture(one));
    }
    return m_placeholder;
}

std::shared_ptr<GpuTexture> Device::makeTexture(const Image& image)
{
    if (image.empty() || !m_context->makeCurrent())
        return nullptr;
    clearStaleErrors();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width > maxSize || image.height > maxSize)
        return nullptr;
    // The Texture owns its GL name from the moment it is generated, so the early returns below
    // free it through the destructor.
    std::shared_ptr<Texture> t(new Texture);
    glGenTextures(1, &t->m_texture);
    if (!t->m_texture)
        return nullptr;
    t->m_width = image.width;
    t->m_height = image.height;
    t->m_format = PixelFormat::rgba8Unorm;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->m_texture);
    // A host may have left other unpack settings. Rows here are width * 4 bytes with no gaps,
    // which fits an alignment of 4 at any width; row length 0 means the image's own width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Row 0 of the picture (its top) goes to row 0 of the texture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    return t;
}

// A positive answer is cached. After a failure the value stays 0 and the next call asks again.
// With a texture limit of 16384 and a viewport limit of 32768 x 32768 the result is 16384.
int Device::maxDrawableSide()
{
    if (m_maxDrawableSide > 0 || !m_context->makeCurrent())
        return m_maxDrawableSide;
    clearStaleErrors();
    GLint texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (glGetError() == GL_NO_ERROR)
        m_maxDrawableSide = std::max(0, std::min({texture, viewport[0], viewport[1]}));
    return m_maxDrawableSide;
}

std::shared_ptr<Texture> Device::makeRenderTexture(int w, int h, PixelFormat format, bool mipmapped)
{
    if (w < 1 || h < 1 || !m_context->makeCurrent())
        return nullptr;
    clearStaleErrors();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (w > maxSize || h > maxSize)
        return nullptr;
    std::shared_ptr<Texture> t(new Texture);
    glGenTextures(1, &t->m_texture);
    if (!t->m_texture)
        return nullptr;
    t->m_width = w;
    t->m_height = h;
    t->m_format = format;
    // Mipmaps only down to the deepest level a shader reads (the glow reads levels 2, 4
    // and 6): the tiny levels below would be built every frame and never sampled.
    int levels = 1;
    // A 1920 x 1080 target stops at the limit with 7 levels, numbered 0 to 6, the last being 30 x
    // 16. An 8 x 4 target runs out first, with 4 levels: 8, 4, 2 and 1 wide.
    if (mipmapped)
        for (int m = std::max(w, h); m > 1 && levels <= kDeepestMipLevel; m /= 2)
            ++levels;
    t->m_levels = levels;
    const bool half = format == PixelFormat::rgba16Float;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->m_texture);
    for (int level = 0, lw = w, lh = h; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, half ? GL_RGBA16F : GL_RGBA8, lw, lh, 0, GL_RGBA,
                     half ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
        // Halving rounds down and stops at 1, as GL requires of mipmap sizes; other sizes would
        // make the texture incomplete.
        lw = std::max(lw / 2, 1);
        lh = std::max(lh / 2, 1);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Tells GL that the chain ends here. Without it the mipmap filter would expect levels down to
    // 1 x 1 and treat a shortened chain as incomplete, and glGenerateMipmap would go on past the
    // last level wanted.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &t->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t->m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->m_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || glGetError() != GL_NO_ERROR)
        return nullptr;
    return t;
}

std::shared_ptr<Buffer> Device::makeBuffer(std::size_t length)
{
    if (length == 0 || !m_context->makeCurrent())
        return nullptr;
    clearStaleErrors();
    GLint maxTexels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &maxTexels);
    // The limit counts texels, and one RGBA32F texel is 16 bytes: a limit of 65536 texels allows
    // 1048576 bytes.
    if (length / 16 > std::size_t(maxTexels))
        return nullptr;
    std::shared_ptr<Buffer> b(new Buffer);
    glGenBuffers(1, &b->m_buffer);
    glGenTextures(1, &b->m_view);
    if (!b->m_buffer || !b->m_view)
        return nullptr;
    glBindBuffer(GL_TEXTURE_BUFFER, b->m_buffer);
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(length), nullptr, GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, b->m_view);
    // Shaders see the buffer through this texture view, as an array of four-float texels, so a
    // trailing part shorter than 16 bytes cannot be read.
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, b->m_buffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    b->m_length = length;
    return b;
}

// Only the target's address is kept, so the texture must live until endPass(). A texture from
// makeTexture() gets no framebuffer and cannot be a target.
bool Device::beginPass(Texture& target, LoadAction load, const Float4& clearColour)
{
    if (!target.m_framebuffer || !m_context->makeCurrent())
        return false;
    m_target = &target;
    glBindFramebuffer(GL_FRAMEBUFFER, target.m_framebuffer);
    glViewport(0, 0, target.m_width, target.m_height);
    // The scissor box and colour mask also limit glClear, so they are reset before it; a host's
    // leftovers would otherwise clear only part of the target.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (load == LoadAction::clear) {
        glClearColor(clearColour.x, clearColour.y, clearColour.z, clearColour.w);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindVertexArray(m_vertexArray);
    return true;
}

void Device::draw(const DrawCall& c)
{
    if (!m_target || !c.pipeline || !c.uniforms || c.vertices <= 0 || c.instances <= 0)
        return;
    const Pipeline& p = *c.pipeline;
    glUseProgram(p.m_program);
    glBindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffer);
    // GL keeps commands in order, so earlier draws still see their own values although the same
    // buffer is rewritten for each draw.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(ShaderUniforms), c.uniforms);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_uniformBuffer);

    // The cast gives null both for an absent texture and for a GpuTexture of another kind; either
    // way the placeholder stands in.
    const auto* tex = dynamic_cast<const Texture*>(c.texture);
    if (!tex)
        tex = placeholder().get();
    glActiveTexture(GL_TEXTURE0 + kUnitTexture);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->m_texture : 0);
    glActiveTexture(GL_TEXTURE0 + kUnitValues);
    glBindTexture(GL_TEXTURE_BUFFER, c.values ? c.values->m_view : 0);
    glActiveTexture(GL_TEXTURE0 + kUnitRecords);
    glBindTexture(GL_TEXTURE_BUFFER, c.records ? c.records->m_view : 0);
    const auto* tex1 = dynamic_cast<const Texture*>(c.texture1);
    if (!tex1)
        tex1 = placeholder().get();
    glActiveTexture(GL_TEXTURE0 + kUnitTexture1);
    glBindTexture(GL_TEXTURE_2D, tex1 ? tex1->m_texture : 0);
    glActiveTexture(GL_TEXTURE0);

    // The fade is tested first, so a fade pipeline ignores its particle blend.
    if (p.m_fade) {
        // Darkens what is there by the draw's alpha.
        glEnable(GL_BLEND);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        // The source colour is dropped and the target multiplied by 1 - alpha, in its alpha
        // channel too: with a draw alpha of 0.1, a value of 0.5 becomes 0.45.
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    } else if (p.m_blend != NativeStyle::Particles::none) {
        // Premultiplied colour: over or add; alpha always over.
        glEnable(GL_BLEND);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        // For a premultiplied source of 0.25 with alpha 0.5 over a target of 0.5, add gives 0.25 +
        // 0.5 = 0.75, and over gives 0.25 + 0.5 * 0.5 = 0.5.
        glBlendFuncSeparate(GL_ONE, p.m_blend == NativeStyle::Particles::add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                            GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // Blending is context state, so it may still be on from the previous draw.
        glDisable(GL_BLEND);
    }
    const GLenum mode = c.primitive == Primitive::triangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    if (c.instances == 1)
        glDrawArrays(mode, 0, c.vertices);
    else
        glDrawArraysInstanced(mode, 0, c.vertices, c.instances);
}

void Device::endPass()
{
    if (!m_target)
        return;
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_target = nullptr;
}

// Call it after the pass that drew level 0, because the smaller levels are computed from what that
// level holds now. Textures with a single level are skipped.
void Device::generateMipmaps(Texture& texture)
{
    if (texture.m_levels < 2 || !m_context->makeCurrent())
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.m_texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Device::presentTo(const Texture& drawable, std::uint32_t framebuffer, int w, int h)
{
    if (!drawable.m_framebuffer || w < 1 || h < 1 || !m_context->makeCurrent())
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawable.m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // A blit obeys the scissor box, so one left by the host would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    // At one drawable pixel per window pixel the linear filter samples each texel at its
    // centre: nearest gives the same picture without the filter's arithmetic.
    const GLenum filter = drawable.m_width == w && drawable.m_height == h ? GL_NEAREST : GL_LINEAR;
    // The destination's y runs from h to 0, which does the flip: at equal sizes with h = 1080, the
    // target's row 0 lands in framebuffer row 1079, the top of the window.
    glBlitFramebuffer(0, 0, drawable.m_width, drawable.m_height, 0, h, w, 0, GL_COLOR_BUFFER_BIT, filter);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void Device::clearFramebuffer(std::uint32_t framebuffer, int w, int h)
{
    if (w < 1 || h < 1 || !m_context->makeCurrent())
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Device::commit()
{
    if (m_context->makeCurrent())
        glFlush();
}

void Device::finish()
{
    if (m_context->makeCurrent())
        glFinish();
}

// An empty Image means failure, including for a texture without a framebuffer. Values of a
// half-float target are clamped to 0..1 on conversion to 8 bits.
Image Device::readPixels(const Texture& texture)
{
    Image out;
    if (!texture.m_framebuffer || !m_context->makeCurrent())
        return out;
    clearStaleErrors();
    out.width = texture.m_width;
    out.height = texture.m_height;
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, texture.m_framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return {};
    return out;
}

bool Device::readPixelsBGRA(const Texture& texture, void* rows, int bytesPerLine)
{
    return readPixelsBGRA(texture, rows, bytesPerLine, 0, texture.m_height);
}

// Row `first` is written at the very start of `rows`, not at its own offset in a full picture. For
// a height of 100, first = 90 with count = 10 is accepted and count = 11 is refused.
bool Device::readPixelsBGRA(const Texture& texture, void* rows, int bytesPerLine, int first, int count)
{
    if (!texture.m_framebuffer || !rows || bytesPerLine % 4 != 0 || bytesPerLine / 4 < texture.m_width ||
        first < 0 || count <= 0 || first + count > texture.m_height || !m_context->makeCurrent())
        return false;
    clearStaleErrors();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, texture.m_framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, hence the demand that bytesPerLine be a multiple of 4. A
    // width of 1918 with 7680 bytes per line gives 1920, so the last 2 pixels of a line are left
    // untouched.
    glPixelStorei(GL_PACK_ROW_LENGTH, bytesPerLine / 4);
    // The packed type fixes places within the word, not in memory: red 0x11, green 0x22, blue 0x33
    // and alpha 0xFF give 0xFF112233 on either byte order.
    glReadPixels(0, first, texture.m_width, count, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Looks for the name anywhere in the string, as drivers add details around it; the match is
// case-sensitive.
bool Device::isSoftwareRenderer(std::string_view glRenderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.find(name) != std::string_view::npos)
            return true;
    return false;
}

// After end(), shared() would make a new device here and delete names that belonged to the old
// context, which is why textures must go first.
Texture::~Texture()
{
    // Resources outlive nothing: they are released while the device (and its context) live.
    if (Device* d = Device::shared(); d && d->makeCurrent()) {
        if (m_framebuffer)
            glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteTextures(1, &m_texture);
    }
}

// Also cleans up after a makeBuffer() that failed halfway, since GL ignores deleting the name 0.
Buffer::~Buffer()
{
    if (Device* d = Device::shared(); d && d->makeCurrent()) {
        glDeleteTextures(1, &m_view);
        glDeleteBuffers(1, &m_buffer);
    }
}

// Writes from the start of the buffer and leaves the bytes after n as they were. More than
// m_length bytes are refused whole, not cut short, and n = 0 succeeds without touching GL or
// `bytes`.
bool Buffer::write(const void* bytes, std::size_t n)
{
    if (n > m_length)
        return false;
    if (n == 0)
        return true;
    Device* d = Device::shared();
    if (!d || !d->makeCurrent())
        return false;
    glBindBuffer(GL_TEXTURE_BUFFER, m_buffer);
    glBufferSubData(GL_TEXTURE_BUFFER, 0, GLsizeiptr(n), bytes);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    return true;
}

// Looks at the variants really compiled in, so one that was asked for but that the fragment lacks
// gives false.
bool Pipeline::compiledWith(const std::string& variant) const
{
    return std::find(m_variants.begin(), m_variants.end(), variant) != m_variants.end();
}

// Runs when the last holder lets go, because the device's cache keeps only a weak pointer.
Pipeline::~Pipeline()
{
    if (Device* d = Device::shared(); d && d->makeCurrent())
        glDeleteProgram(m_program);
}

} // namespace glimfen::render
