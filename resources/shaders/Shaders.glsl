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
// BINDINGS (the same in every section)
//   uniform block "Uniforms", instance u: the renderer's 208-byte block, std140, fields
//     and offsets exactly as below. Positions and sizes are in points, origin top left,
//     y growing downwards.
//   sampler2D tex0 (unit 0): the board (board styles), the model's picture (stars'
//     nebula, rain's glyph atlas, circuit's board picture) or a 1x1 (0,0,0,0)
//     placeholder. Pictures are premultiplied; row 0 is the TOP of the picture, so
//     texture(tex0, p / u.size) samples what lies at point p.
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
//   Board pass: u.pad.y = 1 (no strips, no breathe: those apply when the board is shown).
//
// SHARED LOOK
//   finish(colour, p): applies the breathe swell (u.breathe, ~6 breaths a minute) and
//   the edge strips (u.stripW/S/O, points) and returns the opaque output colour. Every
//   full-screen style ends with fragColor = finish(col, p). fpart applies the same.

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

const float PI = 3.14159265358979;
const float TAU = 6.28318530717959;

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

// 1 + a slow swell: one breath every 10 s of wall-clock time.
float breatheGain()
{
    return 1.0 + u.breathe * sin(TAU * 0.1 * u.real);
}

// How much light the edge strips let through at p: each strip is fully dark over its
// width, then clears smoothly over its fade; strips multiply where they overlap.
float stripShade(vec2 p)
{
    vec4 d = vec4(p.x, u.size.x - p.x, p.y, u.size.y - p.y);
    vec4 ramp = clamp((d - u.stripW) / max(u.stripS, vec4(1e-3)), 0.0, 1.0);
    vec4 dark = clamp(u.stripO, 0.0, 1.0) * (1.0 - ramp * ramp * (3.0 - 2.0 * ramp));
    vec4 pass = 1.0 - dark;
    return pass.x * pass.y * pass.z * pass.w;
}

// The factor every pixel shown on screen gets (1 in the board pass).
float shownGain(vec2 p)
{
    return u.pad.y > 0.5 ? 1.0 : breatheGain() * stripShade(p);
}

vec4 finish(vec3 col, vec2 p)
{
    return vec4(max(col, 0.0) * shownGain(p), 1.0);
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
        vec2 half_ = vec2(s * 0.5 + px, s * 0.22 + px);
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
        else if (kind == 4)
            reach = r + px;
        else // 6: a square glyph cell of side A.z
            reach = r * 0.5;
        vLocal = corner * reach;
        pos = centre + vLocal;
        vShape = vec4(r, px, C.x, C.y);
    }
    gl_Position = vec4(toClip(pos), 0.0, 1.0);
}

//@section fpart
in vec2 vLocal;
in vec4 vColour;
flat in int vKind;
flat in vec4 vShape;

// Coverage of a disc of radius r at distance d, antialiased over one pixel; discs below
// a pixel keep their area as faint coverage instead of vanishing.
float disc(float d, float r, float px)
{
    float re = max(r, 0.5 * px);
    return clamp((re - d) / px + 0.5, 0.0, 1.0) * min(1.0, (r * r) / (re * re));
}

void main()
{
    float a = 0.0;
    vec3 col = vColour.rgb;
    float alpha = vColour.a;
    float d = length(vLocal);
    if (vKind == 0) {
        a = disc(d, vShape.x, vShape.y);
    } else if (vKind == 1) {
        // A glint: a small bright core, a soft glow and two thin crossed rays.
        float s = max(vShape.x, vShape.y);
        vec2 q = abs(vLocal) / s;
        float rays = max((1.0 - q.x) * clamp(1.0 - q.y * s / max(0.6 * vShape.y + 0.04 * s, 1e-3), 0.0, 1.0),
                         (1.0 - q.y) * clamp(1.0 - q.x * s / max(0.6 * vShape.y + 0.04 * s, 1e-3), 0.0, 1.0));
        float glow = pow(max(1.0 - d / s, 0.0), 3.0);
        a = clamp(max(rays, 0.0) * 0.9 + glow * 0.7, 0.0, 1.0);
    } else if (vKind == 2) {
        // A star too small for a disc: a soft point of at least one pixel.
        float r = max(vShape.x, 0.6 * vShape.y);
        a = exp(-d * d / (r * r * 0.6)) * min(1.0, vShape.x / r + 0.35);
    } else if (vKind == 3) {
        // A bright core with a halo reaching C.x (2 x radius when 0) beyond it.
        float r = vShape.x;
        float reach = vShape.z > 0.0 ? vShape.z : 2.0 * r;
        float halo = pow(max(1.0 - max(d - r, 0.0) / max(reach, 1e-3), 0.0), 2.0);
        a = max(disc(d, r, vShape.y), halo * 0.45);
    } else if (vKind == 4) {
        // A soft halo: full within the inner size, falling off to the radius.
        float r = max(vShape.x, 1e-3);
        float inner = clamp(vShape.z, 0.0, r);
        float f = clamp((d - inner) / max(r - inner, 1e-3), 0.0, 1.0);
        a = pow(1.0 - f, 2.5) * 0.35;
    } else if (vKind == 5) {
        // A line segment with round ends; thinner than a pixel fades instead.
        float len = vShape.x, hw = vShape.y, px = vShape.z;
        float along = clamp(vLocal.x, 0.0, len);
        float dist = length(vec2(vLocal.x - along, vLocal.y));
        float he = max(hw, 0.5 * px);
        a = clamp((he - dist) / px + 0.5, 0.0, 1.0) * min(1.0, hw / he);
    } else if (vKind == 6) {
        // A glyph from the atlas: cell C.x of C.y side by side, white on clear.
        float side = max(vShape.x, 1e-3);
        vec2 cell = vLocal / side + 0.5; // 0..1, y down
        float n = max(vShape.w, 1.0);
        vec2 uv = vec2((vShape.z + clamp(cell.x, 0.0, 1.0)) / n, clamp(cell.y, 0.0, 1.0));
        a = texture(tex0, uv).a;
    } else if (vKind == 7) {
        // An oriented soft streak, long along the heading.
        float s = max(vShape.x, 1e-3);
        vec2 q = vLocal / vec2(s * 0.5, s * 0.2);
        a = exp(-2.2 * dot(q, q));
    }
    a = clamp(a * alpha, 0.0, 1.0);
    fragColor = vec4(col * a * shownGain(here()), a);
}

//@section f_fadeboard
void main()
{
    fragColor = vec4(0.0, 0.0, 0.0, clamp(u.extra.w, 0.0, 1.0));
}

//@section f_plain
void main()
{
    vec2 p = here();
    fragColor = finish(plainBackground(p), p);
}

//@section f_board
void main()
{
    // The board (or the model's board picture) is premultiplied: put it over the
    // background.
    vec2 p = here();
    vec4 b = texture(tex0, p / u.size);
    vec3 col = plainBackground(p) * (1.0 - clamp(b.a, 0.0, 1.0)) + b.rgb;
    fragColor = finish(col, p);
}
