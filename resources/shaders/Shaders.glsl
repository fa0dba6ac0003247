// Glimfen Desktop shader library. GLSL 330 core.
//
// LAYOUT OF THIS FILE
//   Everything above the first section line is the common prelude. A section starts at
//   a line that begins with
//       //@section NAME
//   and runs to the next such line (or the end of the file). NAME is the function the
//   renderer asks for: letters, digits and _, starting with "v" for a vertex shader or
//   "f" for a fragment shader; every name appears once. Each section is compiled on its
//   own as
//       #version 330 core
//       #define GLIMFEN_VERTEX 1      (or GLIMFEN_FRAGMENT 1)
//       <the prelude>
//       <the section>
//   and must define main(). Every section is compiled when the library is loaded, so a
//   mistake anywhere makes the whole library fail (the message, with this file's line
//   numbers, goes to /tmp/glimfen-desktop-shaders.txt). A style fragment the renderer
//   asks for and that is not here simply leaves that style without its pipeline.
//   To add a style: append "//@section f_<style>" with a main() that writes
//   fragColor = finish(colour, p) (see below). Nothing else needs to change.
//
// VARIANTS
//   A section may test these macros with #ifdef; the renderer defines them (as 1 in the
//   head) for the pipelines they fit, and the library compiles every combination of the
//   ones a section mentions when it is loaded:
//     GLIMFEN_BOARD  the full-screen pass of a style with a board: tex0 is the board
//     GLIMFEN_BLOOM  tex1 holds the board's glow (f_bloom's output), which the pass
//                    reads once instead of boardBloom()'s three mipmap reads; the
//                    renderer asks for it when the CPU budget has lowered the quality
//   A software rasterizer runs both sides of a branch on a uniform for every pixel; a
//   variant runs only its own.
//
// BINDINGS (the same in every section)
//   uniform block "Uniforms", instance u: the renderer's 208-byte block, std140, fields
//     and offsets exactly as below. Positions and sizes are in points, origin top left,
//     y growing downwards.
//   sampler2D tex0 (unit 0): the board (board styles), the model's picture (stars'
//     nebula, rain's glyph atlas, circuit's board picture) or a 1x1 (0,0,0,0)
//     placeholder. Pictures are premultiplied; row 0 is the TOP of the picture, so
//     texture(tex0, p / u.size) samples what lies at point p.
//   sampler2D tex1 (unit 3): the board's glow under GLIMFEN_BLOOM, else the placeholder.
//   samplerBuffer values (unit 1, fragment): the frame's value records, one RGBA32F texel
//     each: rec(i) = texelFetch(values, i); u.pad.x = element count (not record count).
//     When the model gave none there is one zero record.
//   samplerBuffer records (unit 2, vertex): particle records, three per particle.
//
// TARGETS AND COORDINATES
//   Every target (the view's 8-bit colour target, the 16-bit float board) stores the top
//   of the picture in row 0, so in a fragment shader the point under the pixel is
//   gl_FragCoord.xy / u.pxPerPt (see here()), with no flip. Vertex shaders map points to
//   clip space as p / u.size * 2 - 1 (see toClip()).
//
// DRAWS
//   vfull: one triangle of 3 vertices covering the target, no vertex data.
//   vpart + fpart: a 4-vertex triangle strip per instance; instance i reads records 3i,
//     3i+1, 3i+2: A = (x, y, size, alpha) for most kinds, B = (r, g, b, kind),
//     C = per-kind extras. Output is premultiplied (blend over or add).
//   f_fadeboard: darkens the board by u.extra.w (alpha of the draw, blend 0 / 1 - a).
//   f_bloom: the board's glow into tex1's target, the size of the board's level 2.
//   Board pass: u.pad.y = 1 (no strips, no breathe: those apply when the board is shown).
//
// SHARED LOOK
//   finish(colour, p): applies the breathe swell (u.breathe, ~6 breaths a minute) and
//   the edge strips (u.stripW/S/O, points) and returns the opaque output colour. Every
//   full-screen style ends with fragColor = finish(col, p). fpart applies the same
//   (the strip ramps are linear in position, so vpart hands them over as varyings).

layout(std140) uniform Uniforms {
    vec2 size;     //   0  view size, points
    vec2 pxPerPt;  //   8  target pixels per point (both lanes equal)
    float t;       //  16  style time mod 100000 s
    float real;    //  20  wall-clock seconds
    float bright;  //  24
    float scale;   //  28
    float fade;    //  32
    float density; //  36
    float breathe; //  40  0.14 when on, else 0
    float size1;   //  44
    vec4 c1;       //  48
    vec4 c2;       //  64
    vec4 bg;       //  80
    vec4 off0;     //  96  seed offsets 0..3
    vec4 off1;     // 112  seed offsets 4, 5
    vec2 mouse;    // 128  pointer, points; -9999 = none
    vec2 pad;      // 136  x: element count; y: 1 in the board pass
    vec4 extra;    // 144  spacing, pointer on, zw.x, zw.y (board pass: w = fade)
    vec4 stripW;   // 160  strip widths, points: left, right, top, bottom
    vec4 stripS;   // 176  strip fades, points
    vec4 stripO;   // 192  strip darkness, 0 = off
} u;

uniform sampler2D tex0;
uniform sampler2D tex1;

const float PI = 3.14159265358979;
const float TAU = 6.28318530717959;
// The light a particle halo (kind 4) gives up everywhere, so that it ends where it falls
// to this (vpart sizes the quad by it).
const float HALO_FLOOR = 2.0 / 255.0;
const float HALO_PEAK = 0.36; // a halo's light within its inner size, times its alpha

// Small noise helpers for style fragments (not bit-exact with the simulations).
float hash12(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float vnoise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float a = hash12(i), b = hash12(i + vec2(1, 0)), c = hash12(i + vec2(0, 1)), d = hash12(i + vec2(1, 1));
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

float fbm(vec2 p)
{
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) {
        s += a * vnoise(p);
        p = p * 2.03 + vec2(17.1, 9.7);
        a *= 0.5;
    }
    return s;
}

vec2 toClip(vec2 p)
{
    return p / u.size * 2.0 - 1.0;
}

// 1 + a slow swell: one breath every 10 s of wall-clock time.
float breatheGain()
{
    return 1.0 + u.breathe * sin(TAU * 0.1 * u.real);
}

// How much light the edge strips let through at p: each strip is fully dark over its
// width, then clears smoothly over its fade; strips multiply where they overlap.
// The strips in two steps: stripRamp is linear in p (so it can be interpolated exactly
// from a particle's corners): per edge, 0 at the end of the dark width, 1 where the fade
// ends; stripPass turns it into the light let through.
vec4 stripRamp(vec2 p)
{
    vec4 d = vec4(p.x, u.size.x - p.x, p.y, u.size.y - p.y);
    return (d - u.stripW) / max(u.stripS, vec4(1e-3));
}

float stripPass(vec4 ramp)
{
    ramp = clamp(ramp, 0.0, 1.0);
    vec4 dark = clamp(u.stripO, 0.0, 1.0) * (1.0 - ramp * ramp * (3.0 - 2.0 * ramp));
    vec4 pass = 1.0 - dark;
    return pass.x * pass.y * pass.z * pass.w;
}

float stripShade(vec2 p)
{
    return stripPass(stripRamp(p));
}

// The factor every pixel shown on screen gets (1 in the board pass).
float shownGain(vec2 p)
{
    return u.pad.y > 0.5 ? 1.0 : breatheGain() * stripShade(p);
}

#ifdef GLIMFEN_VERTEX
uniform samplerBuffer records;
#endif

#ifdef GLIMFEN_FRAGMENT
uniform samplerBuffer values;
out vec4 fragColor;

vec4 rec(int i)
{
    return texelFetch(values, i);
}

// The point (in points, y down) under this pixel.
vec2 here()
{
    return gl_FragCoord.xy / u.pxPerPt;
}

vec4 finish(vec3 col, vec2 p)
{
    // A little dither keeps dark gradients free of 8-bit bands.
    float dither = (hash12(gl_FragCoord.xy) - 0.5) / 255.0;
    return vec4(max(col + dither, 0.0) * shownGain(p), 1.0);
}

// The calm background shared by the plain and board styles: the background colour with
// a faint lift towards the top and a soft vignette.
vec3 plainBackground(vec2 p)
{
    vec2 q = p / u.size;
    vec3 col = u.bg.rgb * (1.12 - 0.24 * q.y) + u.c2.rgb * 0.025 * (1.0 - q.y);
    vec2 v = q - 0.5;
    col *= 1.0 - 0.35 * dot(v, v);
    return col;
}
#endif

// Helpers of the style fragments.
#ifdef GLIMFEN_FRAGMENT
// Number of elements the simulation reported.
int elementCount() { return int(u.pad.x + 0.5); }
float maxSide() { return max(u.size.x, u.size.y); }

// The user's amount for a style drawn by its fragment alone: u.density over the style's
// effective density at the default amount 0.7 (its catalogue density x 0.7), so the
// default amount gives exactly 1 and the picture the style was tuned for; the panel's
// 0.4 and 1.0 give about 0.57 and 1.43.
float amountGain(float atDefault) { return u.density / atDefault; }

// The pointer's pull at p: 1 on the pointer, easing to 0 at `reach` points and exactly 0
// beyond it, (1 - r^2)^2; 0 everywhere while the pointer reaction is off (u.extra.y is
// then 0). A pointer that is not on this screen (-9999, or any x of -999 or less) lies
// far more than `reach` (at most a few hundred points) from every point of the view, so
// it needs no test of its own. Kept to a handful of operations: every pixel pays them.
float pointerNear(vec2 p, float reach)
{
    vec2 d = (p - u.mouse) * (1.0 / reach);
    float k = max(1.0 - dot(d, d), 0.0);
    return k * k * u.extra.y;
}

// Cheap hashes in [0, 1) that hold up for coordinates of a few thousand.
vec2 hash22(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

// Fractal sums of value noise, rotating each octave to hide the lattice.
const mat2 OCTAVE = mat2(1.6, 1.2, -1.2, 1.6);
float fbm3(vec2 p)
{
    float s = 0.5 * vnoise(p);
    p = OCTAVE * p;
    s += 0.25 * vnoise(p);
    p = OCTAVE * p;
    s += 0.125 * vnoise(p);
    return s / 0.875;
}
float fbm4(vec2 p)
{
    float s = 0.5 * vnoise(p);
    p = OCTAVE * p;
    s += 0.25 * vnoise(p);
    p = OCTAVE * p;
    s += 0.125 * vnoise(p);
    p = OCTAVE * p;
    s += 0.0625 * vnoise(p);
    return s / 0.9375;
}

// exp(-x) for x >= 0 without a transcendental call, as (1 + x/8)^-8: within 0.5 % up
// to x = 2, with a slightly longer tail. Transcendentals are what a software
// rasterizer pays most for, so the per-pixel and per-element falloffs use this.
float expNeg(float x)
{
    float y = 1.0 + max(x, 0.0) * 0.125;
    y *= y;
    y *= y;
    y *= y;
    return 1.0 / y;
}

// sin and cos of a phase given in turns (1 = a full circle), by parabolas: smooth
// (continuous slope), within 0.06 of the true values; for waves, not for geometry.
float sinTurn(float f)
{
    float h = fract(f) - 0.5;
    return -8.0 * h * (1.0 - 2.0 * abs(h));
}
vec2 sinCosTurn(float f)
{
    vec2 h = fract(vec2(f, f + 0.25)) - 0.5;
    return -8.0 * h * (1.0 - 2.0 * abs(h));
}

// Soft roll-off for light that adds up past 1.
vec3 soften(vec3 x) { return 1.0 - exp(-max(x, 0.0)); }

// The particles' fragment (fpart and fpart_round): the premultiplied colour of one
// particle at local (see vpart for the kinds). roundOnly leaves out kinds 2 and 5 to 7.
// Coverage of a disc of radius r at distance d, antialiased over one pixel; discs below
// a pixel keep their area as faint coverage instead of vanishing.
float disc(float d, float r, float px)
{
    float re = max(r, 0.5 * px);
    return clamp((re - d) / px + 0.5, 0.0, 1.0) * min(1.0, (r * r) / (re * re));
}

vec4 particleColour(int kind, vec2 local, vec4 colour, vec4 shape, vec4 strip, float breathe, bool roundOnly)
{
    // A software rasterizer runs every branch below for every pixel, so the branches
    // avoid pow and share the one exp (kinds 2 and 7): a = a * exp(-ex).
    float a = 0.0;
    float ex = 0.0;
    float d = length(local);
    if (kind == 0) {
        a = disc(d, shape.x, shape.y);
    } else if (kind == 1) {
        // A glint: a round bright core, a soft glow and two faint thin crossed rays.
        float s = max(shape.x, shape.y);
        vec2 q = abs(local) / s;
        float thin = max(0.6 * shape.y + 0.04 * s, 1e-3) / s;
        float rays = max((1.0 - q.x) * clamp(1.0 - q.y / thin, 0.0, 1.0),
                         (1.0 - q.y) * clamp(1.0 - q.x / thin, 0.0, 1.0));
        float core = disc(d, 0.22 * s, shape.y);
        float g = max(1.0 - d / s, 0.0);
        a = clamp(max(core, max(rays, 0.0) * 0.55 + g * g * g * 0.6), 0.0, 1.0);
    } else if (kind == 3) {
        // A bright core with a halo reaching C.x (2 x radius when 0) beyond it.
        float r = shape.x;
        float reach = shape.z > 0.0 ? shape.z : 2.0 * r;
        float g = max(1.0 - max(d - r, 0.0) / max(reach, 1e-3), 0.0);
        a = max(disc(d, r, shape.y), g * g * 0.45);
    } else if (kind == 4) {
        // A soft halo: full within the inner size, falling off to the radius.
        float r = max(shape.x, 1e-3);
        float inner = clamp(shape.z, 0.0, r);
        float g = 1.0 - clamp((d - inner) / max(r - inner, 1e-3), 0.0, 1.0);
        // Less a floor, so the faint outer tail (a step or two of an 8-bit target, where
        // most of a large halo's pixels lie) ends softly at a smaller radius.
        a = max(g * g * sqrt(g) * HALO_PEAK - HALO_FLOOR / max(colour.a, 1e-4), 0.0);
    } else if (!roundOnly) {
        if (kind == 2) {
            // A star too small for a disc: a soft point of at least one pixel.
            float r = max(shape.x, 0.6 * shape.y);
            ex = d * d / (r * r * 0.6);
            a = min(1.0, shape.x / r + 0.35);
        } else if (kind == 5) {
            // A line segment with round ends; thinner than a pixel fades instead.
            float len = shape.x, hw = shape.y, px = shape.z;
            float along = clamp(local.x, 0.0, len);
            float dist = length(vec2(local.x - along, local.y));
            float he = max(hw, 0.5 * px);
            a = clamp((he - dist) / px + 0.5, 0.0, 1.0) * min(1.0, hw / he);
        } else if (kind == 6) {
            // A glyph from the atlas: cell C.x of C.y side by side, white on clear.
            float side = max(shape.x, 1e-3);
            vec2 cell = local / side + 0.5; // 0..1, y down
            float n = max(shape.w, 1.0);
            vec2 uv = vec2((shape.z + clamp(cell.x, 0.0, 1.0)) / n, clamp(cell.y, 0.0, 1.0));
            a = texture(tex0, uv).a;
        } else if (kind == 7) {
            // An oriented soft streak, long along the heading.
            float s = max(shape.x, 1e-3);
            vec2 q = local / vec2(s * 0.75, s * 0.3);
            ex = 3.0 * dot(q, q);
            a = 1.0;
        }
    }
    if (!roundOnly)
        a *= exp(-ex);
    a = clamp(a * colour.a, 0.0, 1.0);
    return vec4(colour.rgb * a * breathe * stripPass(strip), a);
}

#endif

// The glow of a mipmapped board around uv: three ever wider levels, each weighted up.
vec3 boardBloom(vec2 uv)
{
    return textureLod(tex0, uv, 2.0).rgb * 1.2 + textureLod(tex0, uv, 4.0).rgb * 2.2
         + textureLod(tex0, uv, 6.0).rgb * 3.4;
}

//@section vfull
out vec2 vUv;
void main()
{
    // (-1,-1), (3,-1), (-1,3): one triangle over the whole target.
    vec2 c = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = c * 0.5 + 0.5;
    gl_Position = vec4(c, 0.0, 1.0);
}

//@section vpart
// Particle kinds and their records (A, B = (r, g, b, kind), C):
//   0 dot        A = (x, y, radius, alpha)                      C = 0
//   1 sparkle    A = (x, y, size, alpha)  four-point glint      C = 0
//   2 small star A = (x, y, size, alpha)  at least a pixel      C = 0
//   3 glow / pad A = (x, y, radius, alpha) core + halo          C.x = halo reach (0: 2 x radius)
//   4 halo       A = (x, y, radius, alpha) soft disc            C.x = inner size
//   5 line       A = (x1, y1, x2, y2)                           C = (alpha, width)
//   6 glyph      A = (x, y, cell size, alpha) atlas in tex0     C = (glyph, glyph count)
//   7 stamp      A = (x, y, size, alpha) streak along C.x       C = (heading, 1)
out vec2 vLocal;      // position relative to the particle, points (lines: along, across)
out vec4 vColour;     // rgb, alpha
out vec4 vStrip;      // stripRamp at the corner (exact when interpolated)
flat out float vBreathe;
flat out int vKind;
flat out vec4 vShape; // per kind: sizes the fragment needs

void main()
{
    int i = gl_InstanceID * 3;
    vec4 A = texelFetch(records, i);
    vec4 B = texelFetch(records, i + 1);
    vec4 C = texelFetch(records, i + 2);
    int kind = int(B.w + 0.5);
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    float px = 1.0 / max(u.pxPerPt.x, 1e-3); // one pixel, in points
    vec2 centre = A.xy;
    vec2 pos;
    vColour = vec4(B.rgb, A.w);
    vKind = kind;
    if (kind == 5) {
        vec2 a = A.xy, b = A.zw;
        vec2 d = b - a;
        float len = length(d);
        vec2 dir = len > 1e-4 ? d / len : vec2(1.0, 0.0);
        vec2 nrm = vec2(-dir.y, dir.x);
        float hw = max(C.y, 0.0) * 0.5;
        float ext = hw + px;
        float along = mix(-ext, len + ext, corner.x * 0.5 + 0.5);
        float across = corner.y * ext;
        pos = a + dir * along + nrm * across;
        vLocal = vec2(along, across);
        vShape = vec4(len, hw, px, 0.0);
        vColour.a = C.x;
    } else if (kind == 7) {
        float s = max(A.z, px);
        float ang = C.x;
        vec2 dir = vec2(cos(ang), sin(ang));
        vec2 nrm = vec2(-dir.y, dir.x);
        vec2 half_ = vec2(s * 0.75 + px, s * 0.3 + px);
        vLocal = corner * half_;
        pos = centre + dir * vLocal.x + nrm * vLocal.y;
        vShape = vec4(s, px, 0.0, 0.0);
    } else {
        float r = max(A.z, 0.0);
        float reach;
        if (kind == 0)
            reach = max(r, 0.5 * px) + px;
        else if (kind == 1)
            reach = r + px;
        else if (kind == 2)
            reach = max(r * 2.0, 1.5 * px);
        else if (kind == 3)
            reach = r + (C.x > 0.0 ? C.x : 2.0 * r) + px;
        else if (kind == 4) {
            // The halo's light is lowered by HALO_FLOOR (see fpart), so it ends where
            // HALO_PEAK alpha g^2.5 falls to that floor, well inside its radius when faint: the
            // quad stops there, which spares a software rasterizer most of the overdraw
            // of many large halos.
            float inner = clamp(C.x, 0.0, r);
            float keep = 1.0 - min(pow(HALO_FLOOR / HALO_PEAK / max(A.w, 1e-4), 0.4), 1.0);
            reach = inner + (r - inner) * keep + px;
        }
        else // 6: a square glyph cell of side A.z
            reach = r * 0.5;
        vLocal = corner * reach;
        pos = centre + vLocal;
        vShape = vec4(r, px, C.x, C.y);
    }
    // Breathe and strips are left out in the board pass (applied when the board is shown).
    bool board = u.pad.y > 0.5;
    vStrip = board ? vec4(1.0) : stripRamp(pos);
    vBreathe = board ? 1.0 : breatheGain();
    gl_Position = vec4(toClip(pos), 0.0, 1.0);
}

//@section fpart
in vec2 vLocal;
in vec4 vColour;
in vec4 vStrip;
flat in float vBreathe;
flat in int vKind;
flat in vec4 vShape;

void main()
{
    fragColor = particleColour(vKind, vLocal, vColour, vShape, vStrip, vBreathe, false);
}

//@section fpart_round
// fpart for draws whose particles are all of kinds 0, 1, 3 and 4: a software rasterizer
// runs every branch of a shader for every pixel, so leaving out the exp, the glyph atlas
// lookup and the other kinds makes many large soft particles much cheaper.
in vec2 vLocal;
in vec4 vColour;
in vec4 vStrip;
flat in float vBreathe;
flat in int vKind;
flat in vec4 vShape;

void main()
{
    fragColor = particleColour(vKind, vLocal, vColour, vShape, vStrip, vBreathe, true);
}

//@section f_fadeboard
void main()
{
    fragColor = vec4(0.0, 0.0, 0.0, clamp(u.extra.w, 0.0, 1.0));
}

//@section f_bloom
// The board's glow, boardBloom(), drawn once per texel of the board's mipmap level 2 into
// a target of that level's size. Read back with a bilinear filter it gives level 2's part
// exactly and levels 4 and 6 filtered once more: a glow as smooth, for one read a pixel.
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(tex0, 2));
    fragColor = vec4(boardBloom(uv), 1.0);
}

//@section f_plain
void main()
{
    vec2 p = here();
    fragColor = finish(plainBackground(p), p);
}

//@section f_board
const float FLOW_SHARP = 1.8, FLOW_NEAR = 0.7;
void main()
{
    vec2 p = here();
    vec3 col;
#ifdef GLIMFEN_BOARD
    // The tracers' board (flow): thin fading strokes, shown luminous over a deep
    // background. The sharp strokes are lifted, and four bilinear taps around the
    // pixel (16 board texels) give them a soft glow.
    vec2 px = 1.0 / vec2(textureSize(tex0, 0));
    vec2 uv = gl_FragCoord.xy * px;
    vec4 sharp = texture(tex0, uv);
    vec3 near = texture(tex0, uv + px * vec2(1.5, 0.5)).rgb + texture(tex0, uv + px * vec2(-0.5, 1.5)).rgb
              + texture(tex0, uv + px * vec2(-1.5, -0.5)).rgb + texture(tex0, uv + px * vec2(0.5, -1.5)).rgb;
    col = plainBackground(p) * (1.0 - 0.5 * clamp(sharp.a, 0.0, 1.0))
        + soften(sharp.rgb * FLOW_SHARP + near * FLOW_NEAR);
#else
    // The model's board picture (circuit) is premultiplied: put it over the background.
    vec4 b = texture(tex0, p / u.size);
    col = plainBackground(p) * (1.0 - clamp(b.a, 0.0, 1.0)) + b.rgb;
#endif
    fragColor = finish(col, p);
}

//@section f_aurora
// Curtains of light: every strand is a soft vertical ray, brightest at its lower edge
// and fading upwards, with a little light scattered below it. Strands sit one per equal
// slot of the width, so only the few slots around the pixel can reach it.
void main()
{
    vec2 p = here();
    float W = u.size.x, H = u.size.y;
    float y01 = p.y / H;
    vec3 col = u.bg.rgb * (0.7 + 0.45 * y01);
    col += mix(u.c1.rgb, u.c2.rgb, 0.5) * (0.03 * u.bright * smoothstep(0.55, 1.0, y01));
    // faint stars all over the sky
    vec2 cell = floor(p / 4.0);
    float h = hash12(cell + u.off0.xy);
    if (h > 0.975) {
        vec2 c = (cell + 0.2 + 0.6 * hash22(cell)) * 4.0;
        float tw = 0.65 + 0.35 * sinTurn(u.t * 0.2 + h * 13.0);
        vec2 d = p - c;
        col += vec3(0.85, 0.9, 1.0) * (0.5 * fract(h * 57.0) * tw * u.bright * expNeg(dot(d, d) * 0.9));
    }

    int n = elementCount();
    if (n > 0) {
        float slot = W / float(n);
        int i0 = int(floor(p.x / slot));
        float reach = 20.0 * max(u.size1, 0.25);
        int k = int(ceil(reach / slot)) + 1;
        vec3 acc = vec3(0.0);
        vec3 scatter = vec3(0.0);
        for (int i = max(i0 - k, 0); i <= min(i0 + k, n - 1); i++) {
            vec4 a = rec(2 * i);
            vec4 b = rec(2 * i + 1);
            float dx = p.x - a.x;
            float sig = max(a.y, 0.5);
            float g2 = expNeg(dx * dx / (8.0 * sig * sig));
            float g1 = g2 * g2;
            g1 *= g1;                              // exp(-dx^2 / (2 sig^2))
            float len = max(a.w, 1.0);
            float up = (a.z - p.y) / len; // 0 at the lower edge, 1 at the top
            float along;
            if (up < 0.0) {
                float below = (p.y - a.z) / (0.012 * H);
                along = expNeg(below * below);
                scatter += b.rgb * (b.a * g2 * expNeg((p.y - a.z) / (0.1 * H)));
            } else {
                float f = clamp(1.0 - up, 0.0, 1.0);
                along = f * (0.3 * expNeg(up * 1.5) + 0.7 * expNeg(up * 9.0));
            }
            vec3 tint = mix(b.rgb, u.c2.rgb, clamp(up, 0.0, 1.0) * 0.6);
            acc += tint * (b.a * (g1 + 0.35 * g2) * along);
        }
        col += soften(acc * 1.5 + scatter * 0.22);
    }
    fragColor = finish(col, p);
}

//@section f_mesh
// A gradient mesh: the pools' colours blend smoothly by their distance, over the
// background, on a slowly warped plane.
void main()
{
    vec2 p = here();
    float M = maxSide();
    vec2 q = p / M;
    vec2 warp = vec2(vnoise(q * 2.2 + u.off0.xy + u.t * 0.04), vnoise(q * 2.2 + u.off0.zw - u.t * 0.035)) - 0.5;
    vec2 pw = p + warp * 0.12 * M;
    int n = elementCount();
    vec3 sum = u.bg.rgb * 0.02;
    float wsum = 0.02;
    float lit = 0.0;
    for (int i = 0; i < n; i++) {
        vec4 a = rec(2 * i);
        vec4 b = rec(2 * i + 1);
        vec2 d = (pw - a.xy) / max(a.z, 1.0);
        float w = expNeg(dot(d, d) * 5.0);
        w *= w;
        sum += b.rgb * w;
        wsum += w;
        lit = max(lit, sqrt(w) * a.w);
    }
    vec3 mixCol = sum / wsum;
    float grey = dot(mixCol, vec3(0.299, 0.587, 0.114));
    mixCol = max(mix(vec3(grey), mixCol, 1.25), 0.0);
    vec3 col = mix(u.bg.rgb, mixCol, clamp(0.25 + 0.8 * lit, 0.0, 1.0));
    // a soft sheen across the mesh
    float sheen = vnoise(q * 1.3 + vec2(u.t * 0.02, -u.t * 0.015) + u.off1.xy);
    col *= 0.9 + 0.2 * sheen;
    fragColor = finish(col, p);
}

//@section f_shift
// Large soft glows wandering over the background, adding their light.
void main()
{
    vec2 p = here();
    int n = elementCount();
    vec3 acc = vec3(0.0);
    for (int i = 0; i < n; i++) {
        vec4 a = rec(2 * i);
        vec4 b = rec(2 * i + 1);
        vec2 d = (p - a.xy) / max(a.z, 1.0);
        float r2 = dot(d, d);
        acc += b.rgb * (a.w * expNeg(r2 * 2.6));
    }
    float M = maxSide();
    float haze = vnoise(p / M * 1.5 + u.off0.xy + u.t * 0.02);
    vec3 col = u.bg.rgb * (0.85 + 0.3 * haze) + soften(acc * 1.25) * 0.95;
    fragColor = finish(col, p);
}

//@section f_fireflies
// Pulsing glows drifting through a dark, misty meadow at night.
void main()
{
    vec2 p = here();
    float W = u.size.x, H = u.size.y;
    float M = maxSide();
    float y01 = p.y / H;
    vec3 col = u.bg.rgb * (0.75 + 0.5 * y01);
    // mist over the meadow and a dark line of trees and grass along the bottom
    float mist = fbm3(vec2(p.x / M * 3.0 + u.t * 0.02, y01 * 4.0) + u.off0.xy);
    col += mix(u.c2.rgb, u.bg.rgb, 0.55) * (0.07 * u.bright * smoothstep(0.45, 0.95, y01) * mist);
    float ridge = H * (0.78 + 0.1 * fbm3(vec2(p.x / M * 4.0, 0.5) + u.off0.zw) + 0.03 * vnoise(vec2(p.x / M * 45.0, 1.5)));
    col = mix(col, u.bg.rgb * 0.45, smoothstep(ridge - 1.5, ridge + 1.5, p.y) * 0.85);

    int n = elementCount();
    vec3 acc = vec3(0.0);
    for (int i = 0; i < n; i++) {
        vec4 a = rec(2 * i);
        vec2 d = p - a.xy;
        float s = max(a.z, 1.0);
        float r2 = dot(d, d) / (s * s);
        if (r2 > 30.0) continue;
        vec4 b = rec(2 * i + 1);
        float halo = expNeg(r2 * 0.45);
        float h4 = halo * halo;
        h4 *= h4;
        float core = h4 * h4 * h4 * h4;          // exp(-7.2 r2)
        float wide = 1.0 / (1.0 + 1.2 * r2) - 0.027; // 0 at the cut
        vec3 hot = mix(b.rgb, vec3(1.0, 1.0, 0.92), 0.5 * b.a);
        acc += hot * (a.w * core * 1.7) + b.rgb * (a.w * (halo * 0.42 + wide * 0.1));
    }
    col += soften(acc);
    fragColor = finish(col, p);
}

//@section f_silk
// Folds of silk: a slowly flowing, warped sheet whose crests catch a sheen. The amount
// sets how many folds cross the screen (more and finer ones as it grows); the pointer
// lifts the sheet into a swell that bends the folds around it and catches more light.
void main()
{
    vec2 p = here();
    float M = maxSide();
    float folds = 1.0 + 0.8 * (amountGain(35.0) - 1.0);
    vec2 q = p / M * (5.5 * folds) / max(u.scale, 0.1);
    float t = u.t * 0.22;
    float swell = pointerNear(p, 150.0);
    float warp = 1.1 * sin(q.y * 1.3 + t + u.off0.x) + 0.6 * sin(q.y * 2.7 - t * 0.8 + q.x * 0.6 + u.off0.y);
    float phase = q.x * 2.1 + q.y * 0.9 + warp + 0.4 * sin(q.x * 0.7 + t * 0.6) + 2.4 * swell;
    float fold = sin(phase);
    float slope = cos(phase);
    float big = 0.5 + 0.5 * sin(q.x * 0.45 - q.y * 0.7 + t * 0.35 + u.off0.z);
    big = min(big + 0.3 * swell, 1.0);
    // the swell's own slope, lit from the upper left: bright on the side facing the
    // light, shaded on the far side
    float facing = dot(p - u.mouse, vec2(-0.6, -0.8)) / 150.0 * sqrt(swell);
    float light = clamp(0.5 + 0.5 * slope + 0.9 * facing, 0.0, 1.0);
    float sheen = pow(light, 6.0) * (0.55 + 0.45 * big);
    vec3 body = mix(u.bg.rgb, u.c2.rgb, (0.35 + 0.45 * (0.5 + 0.5 * fold)) * (0.45 + 0.55 * big));
    vec3 col = mix(u.bg.rgb, body, clamp(u.bright, 0.0, 1.5));
    col += u.c1.rgb * (sheen * 0.55 * u.bright);
    col += u.c1.rgb * (pow(light, 40.0) * 0.25 * u.bright * big);
    fragColor = finish(col, p);
}

//@section f_rays
// Light shafts through water: the shafts fan down from the bright surface above the
// top edge and fade with depth.
void main()
{
    vec2 p = here();
    float W = u.size.x, H = u.size.y;
    float depth = p.y / H;
    vec3 shallow = mix(u.c2.rgb, u.bg.rgb, 0.55);
    vec3 col = mix(shallow, u.bg.rgb * 0.7, smoothstep(0.0, 1.0, pow(depth, 0.7)));
    col = mix(u.bg.rgb, col, clamp(0.4 + 0.6 * u.bright, 0.0, 1.2));
    // shimmer of the surface just under the top edge
    float M = maxSide();
    float ripple = fbm3(vec2(p.x / M * 9.0 + u.t * 0.15, depth * 3.0 - u.t * 0.3) + u.off0.xy);
    col += u.c1.rgb * (0.16 * u.bright * exp(-depth * 7.0) * ripple * ripple);

    vec2 src = vec2(0.5 * W, -0.35 * H);
    vec2 d = p - src;
    float ang = atan(d.y, d.x);
    float dist = length(d);
    int n = elementCount();
    float acc = 0.0;
    for (int i = 0; i < n; i++) {
        vec4 r = rec(i);
        float sig = max(r.y, 0.002) * 3.5;
        float da = (ang - r.x) / sig;
        acc += r.z * (expNeg(0.5 * da * da) + 0.3 * expNeg(0.08 * da * da));
    }
    float streak = 0.75 + 0.25 * vnoise(vec2(ang * 140.0, u.t * 0.25));
    float fall = exp(-depth * 1.4) * smoothstep(0.0, 0.25 * H, dist - 0.3 * H);
    col += mix(u.c1.rgb, u.c2.rgb, 0.25 * depth) * (acc * streak * fall * 2.2);
    fragColor = finish(col, p);
}

//@section f_contour
// Contour lines of a slowly moving landscape, every fifth line stronger. The amount sets
// the height step between lines (denser lines as it grows); the pointer raises a small
// hill that the lines ring, and lights the lines on it.
void main()
{
    vec2 p = here();
    float M = maxSide();
    vec2 q = p / (M * 0.28 * max(u.scale, 0.1));
    float t = u.t * 0.05;
    float h = fbm3(q + vec2(t, -0.6 * t) + u.off0.xy);
    h += 0.25 * vnoise(q * 0.5 - vec2(0.4 * t, t) + u.off0.zw);
    float hill = pointerNear(p, 150.0);
    float levels = h * M / (u.extra.x * 9.0) * amountGain(35.0) + 2.2 * hill;
    float fw = max(fwidth(levels), 1e-4);
    float f = fract(levels);
    float dist = min(f, 1.0 - f) / fw; // in pixels from the nearest line
    float idx = floor(levels + 0.5);
    bool major = mod(idx, 5.0) == 0.0;
    float width = (major ? 1.3 : 0.7) * u.pxPerPt.x; // pixels, so the lines keep their weight in points
    float line = 1.0 - smoothstep(width - 0.5, width + 0.7, dist);
    vec3 col = mix(u.bg.rgb, u.c2.rgb * 0.35, 0.25 + 0.5 * h);
    col = mix(u.bg.rgb, col, clamp(u.bright, 0.0, 1.0));
    vec3 ink = major ? u.c1.rgb : mix(u.c2.rgb, u.c1.rgb, 0.35);
    col = mix(col, ink, line * min((major ? 0.95 : 0.6) + 0.4 * hill, 1.0) * clamp(u.bright, 0.0, 1.0));
    fragColor = finish(col, p);
}

//@section f_dots
// A halftone grid of dots whose size and colour ride a slow travelling wave. The amount
// sets the grid's pitch (more, smaller dots as it grows); the pointer swells the dots
// around it to their full size and colour.
void main()
{
    vec2 p = here();
    float s = max(u.extra.x / sqrt(amountGain(35.0)), 3.0);
    vec2 id = floor(p / s);
    vec2 c = (id + 0.5) * s;
    float M = maxSide();
    vec2 q = c / M;
    float t = u.t;
    vec2 dir = vec2(cos(0.6 + 0.25 * sin(t * 0.05)), sin(0.6 + 0.25 * sin(t * 0.05)));
    float phase = dot(q, dir) * 9.0 - t * 1.1
                + 2.4 * vnoise(q * 2.2 + vec2(t * 0.04, -t * 0.03) + u.off0.yz)
                + 0.9 * sinTurn((length(q - vec2(0.3, 0.8)) * 7.0 - t * 0.6) / TAU);
    float amp = 0.5 + 0.5 * sinTurn(phase / TAU);
    amp *= amp;
    amp = mix(amp, 1.0, 0.85 * pointerNear(c, 150.0));
    float r = s * 0.5 * u.size1 * mix(0.25, 1.0, amp);
    float aa = 0.75 / u.pxPerPt.x;
    float dot_ = 1.0 - smoothstep(r - aa, r + aa, length(p - c));
    vec3 ink = mix(u.c2.rgb, u.c1.rgb, smoothstep(0.25, 0.95, amp));
    vec3 col = u.bg.rgb + ink * (dot_ * u.bright * mix(0.25, 1.1, amp));
    fragColor = finish(col, p);
}

//@section f_hex
// The hexagon grid of the simulation (radius spacing x 1.3, flat-topped, odd columns
// shifted down by half a row), lit around the cells that the pulses name.
void main()
{
    vec2 p = here();
    float R = max(u.extra.x, 0.5) * 1.3;
    float cs = 1.5 * R;
    float rs = 1.7320508 * R;
    // the cell: nearest centre among the two columns around p
    float c0 = floor(p.x / cs);
    vec2 best = vec2(0.0);
    float bestD = 1e9;
    for (int j = 0; j < 2; j++) {
        float c = c0 + float(j);
        float yoff = mod(c, 2.0) == 1.0 ? 0.5 * rs : 0.0;
        vec2 ctr = vec2(c * cs, floor((p.y - yoff) / rs + 0.5) * rs + yoff);
        vec2 d = p - ctr;
        float dd = dot(d, d);
        if (dd < bestD) {
            bestD = dd;
            best = ctr;
        }
    }
    vec2 v = abs(p - best);
    float e = max(v.y, dot(v, vec2(0.8660254, 0.5)));   // 0.866 R on the border
    float apo = 0.8660254 * R;
    float gap = max(u.size1 * R * 0.9, 0.7 / u.pxPerPt.x);
    float aa = 0.8 / u.pxPerPt.x;
    float inside = 1.0 - smoothstep(apo - gap - aa, apo - gap + aa, e);
    float rim = smoothstep(apo - gap - 3.0 * aa - 0.25 * R, apo - gap, e) * inside;

    float M = maxSide();
    float t = u.t;
    float amb = vnoise(best / (M * 0.12) + vec2(t * 0.05, -t * 0.03) + u.off0.xy);
    float flick = hash12(best * 0.37 + u.off0.zw);
    amb = 0.1 + 0.3 * amb * amb + 0.08 * flick * (0.5 + 0.5 * sinTurn(t * (0.08 + 0.16 * flick) + flick * 3.0));

    int n = elementCount();
    float lit = 0.0;
    float halo = 0.0;
    for (int i = 0; i < n; i++) {
        vec4 r = rec(i);
        vec2 dc = (best - r.xy) / R;
        lit += r.z * expNeg(dot(dc, dc) * 0.3);
        vec2 dp = (p - r.xy) / R;
        halo += r.z / (1.0 + dot(dp, dp) * 0.15);
    }
    lit = min(lit, 1.4);
    vec3 cellCol = mix(u.bg.rgb, u.c2.rgb, amb * 1.6) + u.c1.rgb * (lit * 0.85);
    cellCol += mix(u.c2.rgb, u.c1.rgb, 0.5) * (rim * (0.35 * amb + 0.6 * lit));
    vec3 col = mix(u.bg.rgb * 0.7, cellCol, inside * clamp(u.bright, 0.0, 1.5));
    col += u.c1.rgb * (halo * 0.12 * u.bright);
    fragColor = finish(col, p);
}

//@section f_stars
// The nebula picture, larger than the view by a margin on each side and shifted by the
// offset the simulation hands over, under the stars of the particle pass.
void main()
{
    vec2 p = here();
    float m = 0.15 * maxSide();
    vec2 full = u.size + 2.0 * m;
    vec2 uv = (p - u.extra.zw) / full;
    vec4 neb = texture(tex0, uv);
    // fine mottling that moves with the clouds gives them a wispy grain
    vec2 g = (p - u.extra.zw) / maxSide() * 9.0 + u.off0.xy;
    float dust = 0.67 * vnoise(g) + 0.33 * vnoise(OCTAVE * g);
    vec3 col = u.bg.rgb * (1.0 - 0.5 * neb.a) + neb.rgb * (0.6 + 2.0 * dust * dust);
    fragColor = finish(col, p);
}

//@section f_bokeh
// Out-of-focus lights: soft discs with a faint rim, over a dim, blurred background.
void main()
{
    vec2 p = here();
    float M = maxSide();
    vec2 q = p / M;
    float glow = fbm3(q * 2.5 + u.off0.xy + u.t * 0.015);
    vec3 col = u.bg.rgb * (0.8 + 0.4 * glow) + u.c2.rgb * (0.05 * u.bright * glow);
    // far, dimmer lights: at most one small disc per cell of a drifting grid
    float cellSize = 0.07 * M;
    vec2 g = (p + vec2(u.t * 3.0, -u.t * 5.0)) / cellSize;
    vec2 gi = floor(g);
    vec2 gh = hash22(gi + u.off0.zw);
    if (gh.x > 0.55) {
        vec2 c = gi + 0.3 + 0.4 * gh;
        float r = 0.12 + 0.16 * fract(gh.y * 13.0);
        float d = length(g - c) / r;
        float disc = 1.0 - smoothstep(0.55, 1.0, d);
        float pulse = 0.6 + 0.4 * sinTurn(u.t * 0.11 + gh.y * 5.0);
        col += mix(u.c2.rgb, u.c1.rgb, gh.y) * (disc * pulse * 0.07 * u.bright);
    }

    int n = elementCount();
    vec3 acc = vec3(0.0);
    for (int i = 0; i < n; i++) {
        vec4 a = rec(2 * i);
        float d = length(p - a.xy) / max(a.z, 1.0);
        if (d > 1.0) continue;
        vec4 b = rec(2 * i + 1);
        float soft = clamp(b.w, 0.04, 0.95) * 0.5;
        float disc = 1.0 - smoothstep(1.0 - soft, 1.0, d);
        float rim = smoothstep(1.0 - soft * 2.5, 1.0 - soft * 0.5, d) * disc;
        float body = 0.78 + 0.22 * (1.0 - d * d);
        acc += b.rgb * (a.w * disc * (body + 0.45 * rim));
    }
    col = 1.0 - (1.0 - col) * (1.0 - soften(acc * 2.6));
    fragColor = finish(col, p);
}

//@section f_mist
// A storm: heavy clouds churning past, a veil of rain, and now and then lightning
// lighting the clouds from within. The amount makes the storm heavier (more cloud
// cover, denser rain, more flashes); the clouds part around the pointer and let a
// little pale light through.
void main()
{
    vec2 p = here();
    float M = maxSide();
    vec2 q = p / M * 2.6 / max(u.scale, 0.1);
    float t = u.t;
    float heavy = amountGain(35.0) - 1.0; // 0 at the default amount
    float parting = pointerNear(p, 150.0);
    vec2 w = vec2(fbm3(q * 0.9 + vec2(t * 0.045, 0.0) + u.off0.xy),
                  fbm3(q * 0.9 + vec2(-t * 0.03, t * 0.02) + u.off0.zw));
    float cloud = fbm4(q * 1.4 + 2.2 * w + vec2(t * 0.08, 0.0));
    cloud = smoothstep(0.2 - 0.25 * heavy, 0.85 - 0.12 * heavy, cloud);
    cloud *= 1.0 - 0.75 * parting;

    // lightning: some periods hold a flash somewhere in the upper half
    float period = 3.7;
    float id = floor(t / period);
    float ft = t - id * period;
    float has = step(0.45 - 0.35 * heavy, hash12(vec2(id, 3.1) + u.off1.xy));
    float flash = has * (exp(-ft * 14.0) + 0.6 * exp(-abs(ft - 0.22) * 22.0));
    vec2 at = vec2(hash12(vec2(id, 7.7)) * u.size.x, hash12(vec2(id, 9.2)) * 0.45 * u.size.y);
    float near = exp(-length(p - at) / (0.35 * M));
    float light = flash * (0.25 + 1.2 * near);

    float top = 1.0 - p.y / u.size.y;
    vec3 col = u.bg.rgb * (0.75 + 0.35 * top);
    col += u.c2.rgb * (cloud * 0.45 * u.bright);
    col += u.c1.rgb * (cloud * cloud * 0.12 * u.bright);
    col += u.c1.rgb * (light * (0.15 + 0.85 * cloud) * u.bright * 0.7);
    float rain = vnoise(vec2(q.x * 60.0 + q.y * 14.0, q.y * 3.0 - t * 5.0));
    float veil = smoothstep(0.65 - 0.3 * heavy, 1.0, rain) * (0.06 + 0.05 * heavy) * (1.0 - 0.6 * parting);
    col += mix(u.c1.rgb, u.c2.rgb, 0.5) * (veil * u.bright);
    col += mix(u.c2.rgb, u.c1.rgb, 0.35) * (0.12 * parting * u.bright);
    fragColor = finish(col, p);
}

//@section f_ink
// Smoke: wisps that rise, curl and thin out, lit in the two colours. The amount brings
// more smoke (more, thicker wisps and a fuller body); the pointer stirs the smoke into a
// slow curl around it.
void main()
{
    vec2 p = here();
    float M = maxSide();
    float more = amountGain(35.0);
    // the curl: points near the pointer sample the smoke a little way round it (a turn
    // by up to about 0.9 radians, taken as a step along the circle: cheap, and smooth)
    vec2 r = p - u.mouse;
    vec2 ps = p + vec2(-r.y, r.x) * (0.9 * pointerNear(p, 150.0));
    vec2 q = ps / M * (2.4 + 1.2 * (more - 1.0)) / max(u.scale, 0.1);
    q.y = -q.y;
    float t = u.t * 0.12;
    vec2 w1 = vec2(fbm3(q * 1.1 + vec2(0.0, -t) + u.off0.xy),
                   fbm3(q * 1.1 + vec2(3.1, 1.7) + vec2(t * 0.5, -t) + u.off0.zw));
    float f = fbm4(q * 1.7 + 2.8 * w1 + vec2(0.0, -1.4 * t));
    // the wisps' sharpness: w^5 at the default amount, fuller (towards w^3) with more
    // smoke and thinner (towards w^8) with less; powers by products, not pow()
    float w = 1.0 - abs(2.0 * f - 1.0);
    float w3 = w * w * w, w5 = w3 * w * w;
    float fuller = clamp((more - 1.0) * 2.3, -1.0, 1.0);
    float wisp = mix(w5, fuller > 0.0 ? w3 : w5 * w3, abs(fuller));
    float body = smoothstep(0.35 - 0.2 * (more - 1.0), 0.85, f);
    vec3 tint = mix(u.c2.rgb, u.c1.rgb, smoothstep(0.3, 0.7, w1.x));
    float rise = 0.55 + 0.45 * (p.y / u.size.y);
    vec3 col = u.bg.rgb + tint * ((wisp * 0.55 + body * 0.12) * u.bright * rise);
    fragColor = finish(col, p);
}

//@section f_caustics
// Light caught by a moving water surface: two drifting cell layers whose cell borders
// fold into bright, wobbling lines.
float causticLayer(vec2 q, float t)
{
    vec2 i = floor(q);
    vec2 f = fract(q);
    float d1 = 8.0, d2 = 8.0;
    for (int y = -1; y <= 1; y++)
        for (int x = -1; x <= 1; x++) {
            vec2 o = vec2(float(x), float(y));
            vec2 h = hash22(i + o);
            vec2 pt = o + 0.5 + 0.42 * vec2(sinTurn(t / TAU + h.x), sinTurn(t / TAU + h.y));
            vec2 d = pt - f;
            float dd = dot(d, d);
            if (dd < d1) {
                d2 = d1;
                d1 = dd;
            } else if (dd < d2) {
                d2 = dd;
            }
        }
    return sqrt(d2) - sqrt(d1);
}
// The amount sets the size of the cells (busier, finer caustics as it grows); under the
// pointer the water bulges into a lens that magnifies and brightens them.
void main()
{
    vec2 p = here();
    float M = maxSide();
    float lens = pointerNear(p, 150.0);
    vec2 ps = mix(p, u.mouse + (p - u.mouse) * (1.0 - 0.4 * lens), step(1e-6, lens));
    vec2 q = ps / M * (7.0 + 5.25 * (amountGain(35.0) - 1.0)) / max(u.scale, 0.1);
    float t = u.t * 0.55;
    vec2 wob = vec2(vnoise(q * 0.9 + t * 0.2), vnoise(q * 0.9 + 4.3 - t * 0.2)) - 0.5;
    q += wob * 1.3;
    float e1 = causticLayer(q + u.off0.xy, t);
    float e2 = causticLayer(q * 1.37 + vec2(2.3, 1.1) + u.off0.zw, t * 1.3);
    float l1 = expNeg(e1 * 7.0);
    float l2 = expNeg(e2 * 7.0);
    float swell = 0.55 + 0.45 * vnoise(q * 0.35 - t * 0.1);
    float light = (l1 * l1 * 0.8 + l2 * l2 * 0.55 + l1 * l2 * 0.9) * swell * (1.0 + 0.6 * lens);
    float depth = p.y / u.size.y;
    vec3 col = mix(mix(u.c2.rgb, u.bg.rgb, 0.55), u.bg.rgb, depth * 0.6);
    col = mix(u.bg.rgb, col, clamp(0.5 + 0.5 * u.bright, 0.0, 1.2));
    col += mix(u.c2.rgb, u.c1.rgb, 0.7) * (light * 0.55 * u.bright);
    fragColor = finish(col, p);
}

//@section f_ripples
// A water surface: every drop sends out a train of rings, scaled to the screen; the
// rings tilt the surface and catch the light.
void main()
{
    vec2 p = here();
    float sc = max(u.extra.z, 0.1);
    int n = elementCount();
    vec2 grad = vec2(0.0);
    vec3 tint = vec3(0.0);
    float wl = 16.0 * sc;          // wavelength, points
    float speed = 70.0 * sc;       // points per second of drop age
    float grow = 0.0055 * wl / sc;   // the train widens as the ring spreads
    for (int i = 0; i < n; i++) {
        vec4 a = rec(2 * i);
        float R = a.z * speed;
        float wdt = 1.1 * wl + R * grow;
        // cheap test first: squared distances to the band [R - 2.6 wdt, R + wl]
        vec2 d = p - a.xy;
        float dd = dot(d, d);
        float lo = max(R - 2.6 * wdt, 0.0);
        float hi = R + wl;
        if (dd > hi * hi || dd < lo * lo) continue;
        float fade = clamp(1.0 - a.z / max(a.w, 0.01), 0.0, 1.0);
        float amp = fade * fade / (1.0 + R / (260.0 * sc));
        float dist = sqrt(dd);
        float x = (dist - R) / wdt;
        float k = max(1.0 - x * x / 7.0, 0.0);
        float env = k * k * k * amp;            // a bell, zero at 2.65 widths
        // sine and cosine of the phase by parabolas: close enough for ripples, and far
        // cheaper than sin and cos on a software rasterizer
        vec2 h = fract(vec2((dist - R) / wl) + vec2(0.0, 0.25)) - 0.5;
        vec2 sc2 = -8.0 * h * (1.0 - 2.0 * abs(h)); // (sin, cos)
        vec4 b = rec(2 * i + 1);
        grad += d * (sc2.y * env / max(dist, 0.5));
        tint += b.rgb * (env * abs(sc2.x));
    }
    float M = maxSide();
    float slow = vnoise(p / M * 3.0 + u.off0.xy + u.t * 0.03);
    vec3 base = u.bg.rgb * (0.82 + 0.18 * slow) * (1.0 - 0.25 * p.y / u.size.y);
    base *= clamp(0.35 + 0.65 * u.bright, 0.0, 1.3);
    vec3 nrm = normalize(vec3(-grad * 0.9, 1.0));
    vec3 ldir = normalize(vec3(-0.4, -0.6, 0.7));
    float diff = dot(nrm, ldir) - dot(vec3(0.0, 0.0, 1.0), ldir);
    float sp = max(dot(reflect(-ldir, nrm), vec3(0.0, 0.0, 1.0)), 0.0);
    float sp2 = sp * sp, sp8 = sp2 * sp2 * sp2 * sp2;
    float shine = sp8 * sp8 * sp8 * sp8 * sp8; // sp^40
    vec3 col = base * (1.0 + 1.4 * diff);
    col += tint * 0.18 * u.bright;
    col += u.c1.rgb * (shine * 0.5 * u.bright);
    fragColor = finish(col, p);
}

//@section f_pixels
// Pixel shimmer: square cells of light that brighten and fade in slow waves, a few
// flaring on their own. The amount sets how many cells are lit (a stronger wave, more
// flaring cells); the cells around the pointer light up.
void main()
{
    vec2 p = here();
    float s = max(u.extra.x, 4.0);
    vec2 id = floor(p / s);
    vec2 f = p / s - id;
    float h = hash12(id + u.off0.xy);
    float h2 = hash12(id * 1.7 + u.off0.zw);
    float M = maxSide();
    float t = u.t;
    float more = amountGain(28.0) - 1.0; // 0 at the default amount
    float wave = vnoise(id * s / (M * 0.16) + vec2(t * 0.12, -t * 0.08) + u.off1.xy);
    float tw = 0.5 + 0.5 * sinTurn(t * (0.1 + 0.29 * h) + h * 6.4);
    float tw3 = tw * tw * tw;
    float v = wave * wave * (0.75 + 0.6 * more) + tw3 * tw3 * 0.55 * step(0.55 - 0.5 * more, h2);
    v = max(v, 0.8 * pointerNear((id + 0.5) * s, 150.0));
    v = clamp(v, 0.0, 1.0);
    float gap = 0.08 + 0.04 * u.fade;
    vec2 e = min(f, 1.0 - f);
    float aa = 0.8 / (u.pxPerPt.x * s);
    float inside = smoothstep(gap - aa, gap + aa, min(e.x, e.y));
    float bevel = smoothstep(gap, gap + 0.25, min(e.x, e.y));
    vec3 cell = mix(u.c2.rgb, u.c1.rgb, v) * (0.55 + 0.45 * bevel) * (0.25 + 0.9 * v);
    vec3 col = u.bg.rgb + cell * (inside * u.bright);
    fragColor = finish(col, p);
}

//@section f_gridwarp
// A grid of fine lines bent by a few slow wells that drift across it and by a gentle
// swell; lines bunch up and brighten where the warp squeezes them. The amount sets the
// pitch of the grid (finer as it grows; the warp keeps its size in points); the pointer
// is one more well, a lens that squeezes the lines around it.
void main()
{
    vec2 p = here();
    float s0 = max(u.extra.x, 4.0);
    float s = s0 / (1.0 + 0.7 * (amountGain(35.0) - 1.0));
    float M = maxSide();
    float t = u.t;
    vec2 q = p / M;
    vec2 disp = (vec2(vnoise(q * 2.0 + vec2(t * 0.05, 0.0) + u.off0.xy),
                      vnoise(q * 2.0 + vec2(0.0, -t * 0.05) + u.off0.zw)) - 0.5) * 0.7;
    for (int i = 0; i < 3; i++) {
        float fi = float(i);
        vec2 c = vec2(0.5 + 0.42 * sin(t * (0.11 + 0.03 * fi) + u.off1.x + fi * 2.1),
                      0.5 + 0.4 * cos(t * (0.09 + 0.02 * fi) + u.off1.y + fi * 1.3)) * u.size / M;
        vec2 d = q - c;
        float r = 0.16 + 0.05 * fi;
        float k = (fi == 1.0 ? -1.0 : 1.0) * 0.9;
        disp += d * (k * expNeg(dot(d, d) / (r * r)) / r);
    }
    // the pointer's well, in the same units (fractions of the long side)
    disp += (q - u.mouse / M) * (0.7 * pointerNear(p, 150.0) * M / 150.0);
    vec2 g = (p - disp * 3.4 * s0 * max(u.scale, 0.1)) / s;
    vec2 fw = max(fwidth(g), vec2(1e-4));
    // points to the nearest line, so the lines keep their weight on dense screens
    vec2 dl = abs(fract(g - 0.5) - 0.5) / fw / u.pxPerPt.x;
    float dmin = min(dl.x, dl.y);
    float line = 1.0 - smoothstep(0.25, 1.25, dmin);
    float glow = expNeg(dmin * 0.3);
    float node = 1.0 - smoothstep(0.5, 2.5, max(dl.x, dl.y));
    float squeeze = clamp((length(fw) * s * u.pxPerPt.x / 1.4142 - 0.75) * 1.6, 0.0, 1.0);
    vec2 v = p / u.size - 0.5;
    float vig = 1.0 - 0.6 * dot(v, v);
    vec3 ink = mix(u.c2.rgb, u.c1.rgb, squeeze);
    vec3 col = u.bg.rgb;
    col += u.c2.rgb * (glow * (0.12 + 0.3 * squeeze) * u.bright);
    col += ink * (line * (0.35 + 0.6 * squeeze) * u.bright * vig);
    col += u.c1.rgb * (node * (0.15 + 0.6 * squeeze) * u.bright);
    fragColor = finish(col, p);
}

//@section f_glitter
// The dark field under the rising glitter: a faint glow that follows the colours the
// motes take with their height.
void main()
{
    vec2 p = here();
    float y01 = p.y / u.size.y;
    float M = maxSide();
    // Three slow crossing waves (parabolic, no transcendental): the haze is so faint and
    // broad that noise octaves would only cost a software rasterizer time.
    vec2 q = p / M * 0.5 + vec2(0.0, u.t * 0.008) + u.off0.xy;
    float haze = 0.5 + 0.1667 * (sinTurn(q.x * 0.83 + q.y * 0.55) + sinTurn(q.y * 1.07 - q.x * 0.31 + 0.37)
                                 + sinTurn((q.x + q.y) * 0.71 + u.off0.z));
    vec3 tint = mix(u.c1.rgb, u.c2.rgb, y01 * 0.75);
    vec3 col = u.bg.rgb + tint * ((0.035 + 0.05 * haze * haze) * u.bright * (0.4 + 0.6 * y01));
    fragColor = finish(col, p);
}

//@section f_swirl
// The tracers' board, glowing: the sharp board plus a bloom from its mipmap levels.
void main()
{
    vec2 p = here();
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(tex0, 0));
    vec3 sharp = textureLod(tex0, uv, 0.0).rgb;
#ifdef GLIMFEN_BLOOM
    vec3 bloom = texture(tex1, uv).rgb;
#else
    vec3 bloom = boardBloom(uv);
#endif
    vec3 col = plainBackground(p) + soften(sharp * 1.2 + bloom * 1.1);
    fragColor = finish(col, p);
}

//@section f_vortex
// The stamps of the circling particles with a wide glow from the board's mipmaps, over
// a faint spiral haze turning around the same centre as the particles.
void main()
{
    vec2 p = here();
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(tex0, 0));
    vec3 sharp = textureLod(tex0, uv, 0.0).rgb;
#ifdef GLIMFEN_BLOOM
    vec3 bloom = texture(tex1, uv).rgb;
#else
    vec3 bloom = boardBloom(uv);
#endif
    float M = maxSide();
    vec2 centre = 0.5 * u.size;
    if (u.extra.y > 0.5 && u.mouse.x > -999.0)
        centre += (u.mouse - centre) * 0.25;
    vec2 d = (p - centre) / M;
    float r = length(d);
    float arms = 0.5 + 0.5 * sinTurn((2.0 * atan(d.y, d.x) + log2(r + 0.02) * 3.47 + u.t * 0.4) / TAU + 0.25);
    float haze = arms * expNeg(r * 3.0) * 0.11 + expNeg(r * 8.0) * 0.08;
    vec3 col = u.bg.rgb * (1.1 - 0.6 * r * r) + mix(u.c2.rgb, u.c1.rgb, arms) * (haze * u.bright);
    col += soften(sharp * 0.9 + bloom * 1.1);
    fragColor = finish(col, p);
}
