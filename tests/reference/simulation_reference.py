#!/usr/bin/python3
"""An independent second implementation of every style simulation, written from the
model descriptions in Python, compared lane by lane with `glimfen-render dump`.

Python floats are IEEE doubles; single-precision steps are rounded through f32() after
every operation (for + - * / on floats that equals float arithmetic). sin, cos, pow,
hypot, atan2 and fmod come from the C library so both sides use the same libm.

usage: simulation_reference.py GLIMFEN_RENDER [--quick]
"""
import ctypes
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

RENDER = sys.argv[1]
QUICK = "--quick" in sys.argv

libm = ctypes.CDLL("libm.so.6")
for _name, _n in (("sin", 1), ("cos", 1), ("pow", 2), ("hypot", 2), ("atan2", 2), ("fmod", 2)):
    getattr(libm, _name).restype = ctypes.c_double
    getattr(libm, _name).argtypes = [ctypes.c_double] * _n
sin, cos, cpow, hypot, atan2, fmod = libm.sin, libm.cos, libm.pow, libm.hypot, libm.atan2, libm.fmod
PI = math.pi
M32 = 0xFFFFFFFF
M64 = (1 << 64) - 1


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def rnd(v):  # half away from zero
    return math.floor(v + 0.5) if v >= 0 else -math.floor(-v + 0.5)


def clamp(v, lo, hi):
    return min(max(v, lo), hi)


class RNG:
    def __init__(self, seed):
        k = seed & M32
        self.s = 1 if k == 0 else (k * 2654435761) & M32

    def next(self):
        x = self.s
        x ^= (x << 13) & M32
        x ^= x >> 17
        x ^= (x << 5) & M32
        self.s = x
        return x / 4294967296.0


def hsh(x, y):
    i = int(x) & M64
    j = int(y) & M64
    h = ((i * 0x9E3779B97F4A7C15) & M64) ^ ((j * 0xC2B2AE3D27D4EB4F) & M64)
    h ^= h >> 30
    h = (h * 0xBF58476D1CE4E5B9) & M64
    h ^= h >> 27
    h = (h * 0x94D049BB133111EB) & M64
    return ((h >> 11) ^ (h >> 42)) / 9007199254740992.0


def vnoise(x, y):
    x0 = float(math.floor(x))
    y0 = float(math.floor(y))
    a, b, c, d = hsh(x0, y0), hsh(x0 + 1, y0), hsh(x0, y0 + 1), hsh(x0 + 1, y0 + 1)
    fx, fy = x - x0, y - y0
    ux = (fx * fx) * (3 - (fx + fx))
    uy = (fy * fy) * (3 - (fy + fy))
    return ((a + (b - a) * ux) + (c - a) * uy) + (((d + ((a - b) - c)) * ux) * uy)


def offsets(seed):
    r = RNG(seed + 101)
    return [r.next() * 100 for _ in range(6)]


def field(x, y, o):
    return vnoise(x + o[0], y + o[1]) * 0.65 + vnoise(x * 2.1 + o[2], y * 2.1 + o[3]) * 0.35


def mixc(a, b, t):
    return [f32(a[i] + f32(f32(b[i] - a[i]) * t)) for i in range(4)]


WHITE = [1.0, 1.0, 1.0, 1.0]


def hsl(c):
    r, g, b = c[0], c[1], c[2]
    mx, mn = max(r, g, b), min(r, g, b)
    l = f32((mx + mn) * 0.5)
    d = f32(mx - mn)
    if not d > 0:
        return 0.0, 0.0, l
    sat = f32(d / f32(1 - abs(f32(f32(l + l) - 1))))
    if r == mx:
        h = f32(math.fmod(f32(f32(g - b) / d), 6.0))
    elif g == mx:
        h = f32(f32(f32(b - r) / d) + 2)
    else:
        h = f32(f32(f32(r - g) / d) + 4)
    h = f32(h * 60)
    if h < 0:
        h = f32(h + 360)
    return h, sat, l


def hue_mix(a, b, t):
    h1, s1, l1 = hsl(a)
    h2, s2, l2 = hsl(b)
    dh, ds, dl = f32(h2 - h1), f32(s2 - s1), f32(l2 - l1)
    if dh > 180:
        dh = f32(dh - 360)
    if dh < -180:
        dh = f32(dh + 360)
    h = f32(math.fmod(f32(f32(h1 + f32(t * dh)) + 360), 360.0))
    p = f32(h / 60)
    sat = f32(s1 + f32(t * ds))
    l = f32(l1 + f32(t * dl))
    C = f32(sat * f32(1 - abs(f32(f32(l + l) - 1))))
    X = f32(C * f32(1 - abs(f32(f32(p - f32(2 * math.trunc(f32(p * 0.5)))) - 1))))
    tri = {0: (C, X, 0), 1: (X, C, 0), 2: (0, C, X), 3: (0, X, C), 4: (X, 0, C)}.get(math.trunc(p), (C, 0, X))
    m = f32(l + f32(C * -0.5))
    return [f32(tri[0] + m), f32(tri[1] + m), f32(tri[2] + m), 1.0]


def colour(text):
    v = int(text[1:], 16)
    return [f32(((v >> 16) & 255) / 255.0), f32(((v >> 8) & 255) / 255.0), f32((v & 255) / 255.0), 1.0]


def rec(*lanes):
    return [f32(v) for v in lanes]


# The catalogue tuning these checks use, as the program has it (`glimfen-render styles
# --json`): base speed, density, scale, size, spacing, brightness, c1, c2, bg.
STYLES = {
    e["id"]: (float(e["speed"]), float(e["density"]), float(e["scale"]), float(e["size"]), float(e["spacing"]),
              float(e["brightness"]), e["c1"], e["c2"], e["bg"])
    for e in json.loads(subprocess.run([RENDER, "styles", "--json"], capture_output=True, text=True,
                                       check=True).stdout)
}


class Run:
    """One dump of a style and the settings the model sees."""

    def __init__(self, style, W, H, seed, amount, dt, mouse, path, frames, user_speed=0.9, user_bright=0.8):
        base_speed, base_density, scale, size, spacing, bright, c1, c2, bg = STYLES[style]
        self.style, self.W, self.H, self.seed = style, W, H, seed
        self.speed = user_speed * base_speed
        self.density = float(max(rnd(base_density * amount), 4))
        self.scale, self.size, self.spacing = scale, size, float(spacing)
        self.size1 = f32(size)
        self.bright = f32(bright * user_bright)
        self.c1, self.c2, self.bg = colour(c1), colour(c2), colour(bg)
        self.mouse, self.path, self.dtstep = mouse, path, dt
        args = [RENDER, "dump", "--style", style, "--frames", str(frames), "--size", "%dx%d" % (W, H),
                "--seed", str(seed), "--amount", repr(amount), "--dt", repr(dt), "--pointer-path", path[1],
                "--speed", repr(user_speed), "--brightness", repr(user_bright)]
        if mouse:
            args.append("--mouse-on")
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
        self.frames = [json.loads(line) for line in out.splitlines()]
        self.W, self.H = float(W), float(H)

    def steps(self):
        """Yields (frame index, dt, style time, pointer x, pointer y, dumped frame)."""
        t = 0.0
        for i, d in enumerate(self.frames):
            dt = 0.0 if i == 0 else min(self.dtstep, 0.1)
            t += self.speed * dt
            px, py = self.path[0][min(i, len(self.path[0]) - 1)]
            yield i, dt, t, f32(px), f32(py), d


class Mismatch(Exception):
    pass


def same(run, frame, what, got, expected):
    got = [[f32(v) for v in r] for r in got]
    if len(got) != len(expected):
        raise Mismatch("%s frame %d: %d %s records, expected %d" % (run.style, frame, len(got), what, len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        if g != e:
            raise Mismatch("%s frame %d %s record %d: %r, expected %r" % (run.style, frame, what, i, g, e))


def check_aurora(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    n = rnd(run.density * 3.5 * max(W / 1200, 0.4))
    count = int(min(n + 120, 500))
    nodes = [(W * ((r.next() + i) / count), r.next() * 7 + 2, r.next() * 100, r.next()) for i in range(count)]
    o = offsets(run.seed)
    for i, dt, t, px, py, d in run.steps():
        vals, q = [], 0.0018 / run.scale
        for x, w, ph, k in nodes:
            xs = q * x
            base = 0.52 + 0.26 * clamp((field(t * 0.04 + xs, 0.5, o) - 0.5) * 3.2, -1, 1)
            fl = field(xs * 2.2 - t * 0.07, k * 0.2 + 4.2, o)
            m = clamp((field(t * 0.03 + xs * 1.4, 8.7, o) - 0.38) / 0.24, 0, 1)
            fa = field(t * 0.1 + xs * 3, ph * 0.01 + 13.1, o)
            vals.append(rec(x, w * run.size1, H * base, run.scale * H * (0.55 * fl + 0.1)))
            c = mixc(run.c2, run.c1, f32(m))
            vals.append(rec(c[0], c[1], c[2], run.bright * 0.38 * (0.3 + 0.7 * fa)))
        same(run, i, "values", d["values"], vals)


def check_mesh(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    pools = [(r.next() * 0.35 + 0.15, r.next() * 0.35 + 0.15, r.next() * 6.28, r.next()) for _ in range(rnd(run.density / 20) + 3)]
    table = [run.c1, run.c2, mixc(run.c1, run.c2, 0.5), mixc(run.c1, WHITE, 0.25), mixc(run.c2, run.bg, f32(0.35))]
    for i, dt, t, px, py, d in run.steps():
        vals = []
        for k, (fx, fy, ph, s) in enumerate(pools):
            sx, cy = sin(t * fx + ph), cos(t * fy + ph * 1.7)
            vals.append(rec(W * (0.48 * sx + 0.5), H * (0.48 * cy + 0.5), run.scale * ((0.25 * s + 0.45) * max(W, H)),
                            f32(run.bright * f32(0.9))))
            c = table[k % 5]
            vals.append([c[0], c[1], c[2], 0.0])
        same(run, i, "values", d["values"], vals)


def check_shift(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    glows = [[r.next(), r.next(), (r.next() - 0.5) * 0.03, (r.next() - 0.5) * 0.03, r.next() * 0.25 + 0.12]
             for _ in range(rnd(run.density / 5) + 8)]
    o = offsets(run.seed)
    wrap = lambda v: 1.2 if v < -0.2 else (-0.2 if v > 1.2 else v)
    for i, dt, t, px, py, d in run.steps():
        vals = []
        for g in glows:
            g[0] = wrap(g[0] + g[2] * run.speed * dt)
            g[1] = wrap(g[1] + g[3] * run.speed * dt)
            m = clamp((field(t * 0.05 + 2.5 * g[0], 2.5 * g[1] - t * 0.04, o) - 0.2) / 0.6, 0, 1)
            vals.append(rec(g[0] * W, g[1] * H, g[4] * max(W, H) * run.scale, f32(run.bright * f32(0.45))))
            c = mixc(run.c2, run.c1, f32(m))
            vals.append([c[0], c[1], c[2], 0.0])
        same(run, i, "values", d["values"], vals)


def check_fireflies(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    flies = [[W * r.next(), H * r.next(), 6.28 * r.next(), 0.4 + 0.8 * r.next(), 6.28 * r.next(), 2 + 4 * r.next(), r.next()]
             for _ in range(rnd(run.density * 0.6) + 6)]
    sc = max(min(W, H) / 700, 0.6)
    for i, dt, t, px, py, d in run.steps():
        on, vals = run.mouse and px > -999, []
        for q in flies:
            x, y, a, sp, ph, per, z = q
            a += dt * 0.9 * sin(0.7 * t + ph)
            step = dt * run.speed * (18 * sp + 10)
            dx, dy = cos(a) * sc * step, 0.7 * sin(a) * sc * step
            if on:
                vx, vy = px - x, py - y
                dist = math.sqrt(vx * vx + vy * vy)
                if 20 < dist < 220:
                    dx += vx / dist * sc * step * 0.6
                    dy += vy / dist * sc * step * 0.6
            x, y = x + dx, y + dy
            x = W + 20 if x < -20 else (-20.0 if x > W + 20 else x)
            y = H + 20 if y < -20 else (-20.0 if y > H + 20 else y)
            q[0], q[1], q[2] = x, y, a
            g = cpow(max(sin(ph + 6.28 * t / per), 0.0), 3)
            vals.append(rec(x, y, sc * run.size1 * (14 * z + 6) * (0.6 + 0.4 * g), run.bright * (0.08 + 0.9 * g)))
            c = mixc(run.c2, run.c1, f32(g))
            vals.append(rec(c[0], c[1], c[2], g))
        same(run, i, "values", d["values"], vals)


def check_stars(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    stars = []
    for _ in range(int(min(rnd(run.density * W * H / 60000) + 40, 900))):
        z = 0.35 if r.next() > 0.45 else (0.65 if r.next() > 0.4 else 1.0)
        x, y = W * r.next(), H * r.next()
        rad = (z * 0.9 + 0.35) * (r.next() * 0.7 + 0.6)
        stars.append([x, y, z, rad, r.next() * 6.28, r.next() * 2 + 0.5, r.next()])
    par, s_ = [0.0, 0.0], run.scale
    for i, dt, t, px, py, d in run.steps():
        on = run.mouse and px > -999
        target = ((px - W / 2) / W, (py - H / 2) / H) if on else (0.0, 0.0)
        e = min(dt * 1000 / 400, 1)
        par = [par[0] + (target[0] - par[0]) * e, par[1] + (target[1] - par[1]) * e]
        parts = []
        for st in stars:
            x, y, z, rad, ph, tw, k = st
            drift = dt * run.speed * (18 * cpow(z, s_) + 3)
            x -= drift
            if x < -4:
                x += W + 8
            y += drift * 0.25
            if y > H + 4:
                y -= H + 8
            st[0], st[1] = x, y
            s = sin(ph + 2 * t * tw)
            size = rad * run.size1
            kind = 2.0 if size < 1.1 else (3.0 if k > 0.92 else 0.0)
            c = mixc(run.c2, run.c1, f32(0.4 + 0.6 * k))
            parts += [rec(x - 30 * par[0] * z * s_, y - 20 * par[1] * z * s_, size, (0.35 + 0.65 * z) * run.bright * (0.65 + 0.35 * s)),
                      [c[0], c[1], c[2], kind], [0.0] * 4]
        A = 0.15 * max(W, H)
        zw = rec(A * (0.5 * sin(0.05 * t) - 1) - 0.3 * A * s_ * par[0], A * (0.4 * cos(0.04 * t) - 1) - 0.3 * A * s_ * par[1])
        same(run, i, "zw", [d["zw"]], [zw])
        same(run, i, "particles", d["particles"], parts)


def check_snow(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    flakes = [[W * r.next(), H * r.next(), cpow(r.next(), 1.4), 6.28 * r.next()]
              for _ in range(int(min(rnd(run.density * W * H / 7000) + 40, 1500)))]
    sc = max(min(W, H) / 700, 0.5)
    for i, dt, t, px, py, d in run.steps():
        on, parts = run.mouse and px > -999, []
        for q in flakes:
            x, y, z, ph = q
            y += dt * run.speed * sc * (55 * z + 12)
            x += dt * 62.5 * sc * run.scale * (0.15 + 0.5 * z) * sin(0.7 * t + ph)
            if on:
                dx, dy = x - px, y - py
                dist = hypot(dx, dy)
                if 1 < dist < 110:
                    push = 2.5 * (1 - dist / 110)
                    x += dx / dist * push
                    y += dy / dist * push * 0.5
            if y > H + 8:
                x, y = W * r.next(), -8.0
            x = W + 8 if x < -8 else (-8.0 if x > W + 8 else x)
            q[0], q[1] = x, y
            size, kind = (2.4 * z + 0.5) * run.size1 * sc, 0.0
            if z > 0.9:
                size, kind = size * 2.2, 1.0
            c = mixc(run.c2, run.c1, f32(z))
            parts += [rec(x, y, size, (0.7 * z + 0.25) * run.bright), [c[0], c[1], c[2], kind], [0.0] * 4]
        same(run, i, "particles", d["particles"], parts)


def check_rays(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    rays = [(r.next(), 0.015 + 0.045 * r.next(), 6.28 * r.next(), 0.3 + 0.6 * r.next()) for _ in range(rnd(run.density / 9) + 4)]
    motes = [[W * r.next(), H * r.next(), r.next(), 6.28 * r.next()] for _ in range(int(run.density) + 30)]
    for i, dt, t, px, py, d in run.steps():
        vals, parts = [], []
        for a, w, ph, sp in rays:
            pos = fmod(a + 0.03 * t * sp, 1.0)
            s1, s2 = sin(ph + 0.6 * t * sp), sin(ph + 0.3 * t * sp)
            flicker = max(0.55 + 0.45 * sin(ph + 0.5 * t * sp) * sin(0.23 * t + 2 * ph), 0)
            strength = cpow(sin(PI * pos), 1.5) * flicker * run.bright * 0.3
            if strength >= 0.004:
                vals.append(rec(PI * (0.5 + 0.32 * (pos - 0.5)) + 0.006 * s1, w * 0.35 * run.scale * (0.7 + 0.3 * s2), strength, 0))
        for m in motes:
            x, y, z, ph = m
            y -= dt * run.speed * (4 * z + 2)
            s = sin(0.4 * t + ph)
            if y < -6:
                y, x = H + 6, W * r.next()
            else:
                x += s * 0.12 * dt * 60
            x = W + 6 if x < -6 else (-6.0 if x > W + 6 else x)
            m[0], m[1] = x, y
            parts += [rec(x, y, run.size1 * (z + 0.5), run.bright * (0.15 + 0.35 * z) * (0.6 + 0.4 * sin(1.5 * t + ph))),
                      [run.c1[0], run.c1[1], run.c1[2], 0.0], [0.0] * 4]
        same(run, i, "values", d["values"], vals)
        same(run, i, "particles", d["particles"], parts)


def check_hex(run):
    W, H = run.W, run.H
    R = run.spacing * 1.3
    col_step, row_step = 1.5 * R, 1.7320508075688772 * R
    centres, x, c = [], 0.0, 0
    while x < W + R:
        y = 0.0 if c % 2 == 0 else row_step * 0.5
        while y < H + R:
            centres.append((x, y))
            y += row_step
        x += col_step
        c += 1
    r = RNG(run.seed)
    pulses = [[int(r.next() * len(centres)), r.next(), 1.5 + 2 * r.next()] for _ in range(max(rnd(run.density / 6), 1))]
    for i, dt, t, px, py, d in run.steps():
        vals = []
        for p in pulses:
            p[1] += dt * run.speed / p[2]
            if p[1] >= 1:
                p[0] = int(r.next() * len(centres))
                p[2] = 1.5 + 2 * r.next()
                p[1] = 0.0
            vals.append(rec(centres[p[0]][0], centres[p[0]][1], sin(PI * p[1]), 0))
        same(run, i, "values", d["values"], vals)


def check_bokeh(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    sc = max(min(W, H) / 600, 0.5)
    discs = []
    for _ in range(int(max(rnd(run.density / 2.5), 6))):
        x, y = W * r.next(), H * r.next()
        rad = sc * (run.size * (46 * r.next() + 14))
        discs.append([x, y, rad, (r.next() - 0.5) * 10, -4 - 10 * r.next(), 6.28 * r.next(), r.next(), 0.0])
    e = f32(clamp(0.95 - 0.35 * run.scale, 0, 0.85))
    for i, dt, t, px, py, d in run.steps():
        k_in, k_out = min(dt * 1000 / 200, 1), min(dt * 1000 / 700, 1)
        on, vals = run.mouse and px > -999, []
        for q in discs:
            x, y, rad, vx, vy, ph, k, g = q
            y += dt * vy * run.speed
            if y < -rad:
                y, x = H + rad, W * r.next()
            else:
                x += dt * vx * run.speed
            x = W + rad if x < -rad else (-rad if x > W + rad else x)
            target, rate = 0.0, k_out
            if on and hypot(x - px, y - py) < rad * 1.4:
                target, rate = 1.0, k_in
            g += rate * (target - g)
            q[0], q[1], q[7] = x, y, g
            alpha = run.bright * (0.16 + 0.18 * k) * (0.7 + 0.3 * sin(0.8 * t + ph))
            vals.append(rec(x, y, rad * (1 + 0.08 * g), alpha * (1 + 0.8 * g)))
            c = mixc(run.c2, run.c1, f32(k))
            vals.append([c[0], c[1], c[2], e])
        same(run, i, "values", d["values"], vals)


def check_ripples(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    drops = [[W * r.next(), H * r.next(), 3 * r.next(), 4 + 2 * r.next(), r.next()] for _ in range(6)]
    counter, last = 0.0, (-9999.0, -9999.0)
    for i, dt, t, px, py, d in run.steps():
        counter += dt * run.speed * (run.density / 35 + 0.15)
        while counter > 1:
            counter -= 1
            drops.append([W * r.next(), H * r.next(), 0.0, 3 + 3 * r.next(), r.next()])
        if run.mouse and px > -999 and hypot(px - last[0], py - last[1]) > 40:
            last = (px, py)
            drops.append([px, py, 0.0, 2.5, 1.0])
        for dr in drops:
            dr[2] += dt * run.speed
        drops = [dr for dr in drops if not dr[2] >= dr[3]][-120:]
        vals = []
        for x, y, age, life, k in drops:
            vals.append(rec(x, y, age, life))
            c = mixc(run.c2, run.c1, f32(0.3 + 0.7 * k * (1 - age / life)))
            vals.append([c[0], c[1], c[2], 0.0])
        same(run, i, "values", d["values"], vals)
        same(run, i, "zw", [d["zw"]], [rec(run.scale * max(min(W, H) / 600, 0.6), 0)])


def check_glitter(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    motes = []
    for _ in range(int(min(rnd(run.density * W * H / 9000) + 60, 1400))):
        z = cpow(r.next(), 1.6)
        motes.append([W * r.next(), H * r.next(), z, 6.28 * r.next(), 1.5 + 4 * r.next(), 6.28 * r.next()])
    sf = max(min(W, H) / 700, 0.4)
    for i, dt, t, px, py, d in run.steps():
        on, parts = run.mouse and px > -999, []
        for p in motes:
            x, y, z, ph, tw, sw = p
            y -= dt * run.speed * sf * (110 * z + 18)
            x += sin(0.6 * t + sw) * 0.15 * (z + 1) * dt * 60
            if on:
                dd = hypot(x - px, y - py)
                if 1 < dd < 120:
                    x += 3 * (x - px) / dd * (1 - dd / 120)
            m = (70 * z + 6) * run.scale
            if y < -m:
                y = H + m * r.next()
                x = W * r.next()
            p[0], p[1] = x, y
            tw01 = 0.55 + 0.45 * sin(ph + tw * t)
            col = mixc(run.c1, run.c2, f32(clamp(y / H, 0, 1) * 0.75))
            a = (0.7 * z + 0.18) * tw01 * run.bright
            s2 = (1.6 * z + 0.4) * run.size1
            if z > 0.86:
                parts += [rec(x, y, 1.6 * ((z - 0.86) * 10 / 0.14 + 4) * run.size1, 0.55 * a), [col[0], col[1], col[2], 1.0], [0.0] * 4]
            parts += [rec(x, y, m, a), [col[0], col[1], col[2], 4.0], rec(s2, 0, 0, 0)]
            cw = mixc(col, WHITE, 0.5)
            parts += [rec(x, y, 0.9 * s2 + 0.3, min(1.3 * a, 1)), [cw[0], cw[1], cw[2], 0.0], [0.0] * 4]
        same(run, i, "particles", d["particles"], parts)


def check_network(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    n = int(min(rnd(run.density * W * H / 350000) + 12, 260))
    pts = [[W * r.next(), H * r.next(), (r.next() - 0.5) * 30, (r.next() - 0.5) * 30] for _ in range(n)]
    L = 6 * run.spacing
    for i, dt, t, px, py, d in run.steps():
        on = run.mouse and px > -999
        for p in pts:
            p[0] = math.fmod(p[0] + dt * run.speed * p[2] + W, W)
            p[1] = math.fmod(p[1] + dt * run.speed * p[3] + H, H)
            if on:
                dd = hypot(p[0] - px, p[1] - py)
                if 1 < dd < 120:
                    p[0] += (p[0] - px) / dd * 1.2 * dt * 60
                    p[1] += (p[1] - py) / dd * 1.2 * dt * 60
        parts, c1, c2 = [], run.c1, run.c2
        for a_i in range(n):
            a = pts[a_i]
            for b in pts[a_i + 1:]:
                if abs(a[0] - b[0]) < L and abs(a[1] - b[1]) < L:
                    dist = math.sqrt((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2)
                    if dist < L:
                        parts += [rec(a[0], a[1], b[0], b[1]), [c2[0], c2[1], c2[2], 5.0],
                                  rec((1 - dist / L) * run.bright * 0.8, max(run.size1 * 0.8, 0.5), 0, 0)]
        for p in pts:
            parts += [rec(p[0], p[1], run.size1 + 1.5, run.bright), [c1[0], c1[1], c1[2], 0.0], [0.0] * 4]
        same(run, i, "particles", d["particles"], parts)


def check_rain(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    cw = max(run.spacing, 8.0)
    cols = []
    for i in range(math.ceil(W / cw)):
        if run.density + 20 < 100 * r.next():
            continue
        chars = [int(r.next() * 22) for _ in range(40)]
        y = H * 1.5 * r.next() - 0.5 * H
        cols.append([cw / 2 + cw * i, y, 0.6 + 0.9 * r.next(), chars])
    L = rnd(14 * run.scale + 8)
    gs = max(cw * 0.9 * run.size1, 6)
    hc = mixc(run.c1, WHITE, f32(0.3))
    ha = min(run.bright * 1.2, 1)
    for i, dt, t, px, py, d in run.steps():
        parts = []
        for c in cols:
            c[1] += dt * run.speed * 6 * cw * c[2]
            if c[1] - cw * L > H:
                c[1] = -0.5 * H * r.next()
                c[2] = 0.6 + 0.9 * r.next()
            if r.next() < 0.1 * min(60 * dt, 1):
                slot = int(r.next() * 40)
                c[3][slot] = int(r.next() * 22)
            mb = max(0, 1 - abs(c[0] - px) / 120) if (run.mouse and py > -999) else 0
            hr = math.floor(c[1] / cw)
            for k in range(L):
                row = hr - k
                cy = cw / 2 + cw * row
                if cy > H + cw:
                    continue
                if cy < -cw:
                    break
                if k == 0:
                    col, a = hc, ha
                else:
                    col, a = mixc(run.c2, run.c1, f32(0.6 * mb)), (1 + 0.8 * mb) * (1 - k / L) ** 2 * run.bright
                parts += [rec(c[0], cy, gs, a), [col[0], col[1], col[2], 6.0], rec(c[3][row % 40], 22, 0, 0)]
        same(run, i, "particles", d["particles"], parts)


def check_circuit(run):
    """Pulse restarts draw from an unseeded source, so a pulse is followed only until it
    first runs off its trace; the pointer glow is followed throughout."""
    W, H, r = run.W, run.H, RNG(run.seed)
    D = [(1, 0), (0, 1), (-1, 0), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
    G, sp = 1.4 * run.spacing, run.spacing
    ncols, nrows = math.ceil(W / G) + 2, math.ceil(H / G) + 2
    dist = lambda ax, ay, bx, by: math.sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by))
    traces = []
    for _ in range(rnd(run.density * W * H / 160000) + 6):
        r1, r2, r3 = r.next(), r.next(), r.next()
        p = (math.floor(r1 * ncols) * G, math.floor(r2 * nrows) * G)
        direction = math.floor(r3 * 4)
        pts = [p]
        for _ in range(math.floor(r.next() * 5) + 2):
            r5, r6, r7 = r.next(), r.next(), r.next()
            f = 0.7071 if direction >= 4 else 1.0
            ln = (math.floor(r5 * 5) + 1) * G
            qx = p[0] + D[direction][0] * ln * f
            qy = p[1] + D[direction][1] * ln * f
            p = (rnd(2 * qx / G) * G / 2, rnd(2 * qy / G) * G / 2)
            pts.append(p)
            if direction >= 4:
                direction = 2 * (r7 >= 0.5) + (r6 >= 0.5)
            elif r6 < 0.35:
                direction = 4 + math.floor(r7 * 4)
            else:
                direction = (direction + 3) % 4 if r7 >= 0.5 else (direction + 1) % 4
        lens = [0.0]
        for k in range(1, len(pts)):
            lens.append(lens[-1] + dist(pts[k][0], pts[k][1], pts[k - 1][0], pts[k - 1][1]))
        traces.append({"pts": pts, "lens": lens, "total": lens[-1], "glow": 0.0})
    for _ in range(4 * max(rnd(W * H / 160000), 1)):  # the chips' draws
        r.next()
    nodes, pulses = [], []
    for ti, tr in enumerate(traces):
        nodes.append([tr["pts"][-1][0], tr["pts"][-1][1], ti, 0.0])
        nodes.append([tr["pts"][0][0], tr["pts"][0][1], ti, 0.0])
        if r.next() < 0.3:
            a, v = r.next(), r.next()
            pulses.append({"tr": ti, "pos": a * tr["total"], "v": 40 + 60 * v, "lost": False})

    def at(tr, dd):
        pts, lens = tr["pts"], tr["lens"]
        for k in range(1, len(pts)):
            if dd <= lens[k]:
                s = (dd - lens[k - 1]) / max(lens[k] - lens[k - 1], 1e-9)
                return pts[k - 1][0] + (pts[k][0] - pts[k - 1][0]) * s, pts[k - 1][1] + (pts[k][1] - pts[k - 1][1]) * s
        return pts[-1]

    b, c1 = run.bright, run.c1
    rp = max(G * 0.22 * run.size, 2)
    for i, dt, t, px, py, d in run.steps():
        parts = []
        if run.mouse:
            for tr in traces:
                tr["glow"] = 0.0
            R, up, down = max(3 * sp, 40), min(dt * 1000 / 150, 1), min(dt * 1000 / 500, 1)
            for nd in nodes:
                if dist(nd[0], nd[1], px, py) < R:
                    nd[3] += up * (1 - nd[3])
                else:
                    nd[3] += down * (0 - nd[3])
                traces[nd[2]]["glow"] = max(traces[nd[2]]["glow"], nd[3]) if nd[3] > traces[nd[2]]["glow"] else traces[nd[2]]["glow"]
            for tr in traces:
                if tr["glow"] >= 0.02:
                    for k in range(len(tr["pts"]) - 1):
                        p0, p1 = tr["pts"][k], tr["pts"][k + 1]
                        parts += [rec(p0[0], p0[1], p1[0], p1[1]), [c1[0], c1[1], c1[2], 5.0], rec(tr["glow"] * 0.5 * b, max(1.8 * run.size, 1), 0, 0)]
            for nd in nodes:
                if nd[3] >= 0.02:
                    parts += [rec(nd[0], nd[1], rp * (0.5 * nd[3] + 1), nd[3] * b), [c1[0], c1[1], c1[2], 3.0], rec(9 * nd[3], 0, 0, 0)]
        known = len(parts)
        lost = False
        for pu in pulses:
            tr = traces[pu["tr"]]
            if not pu["lost"]:
                pu["pos"] += dt * pu["v"] * run.speed
                if pu["pos"] > tr["total"]:
                    pu["lost"] = True
            if pu["lost"]:
                lost = True
                continue
            if pu["pos"] < 0:
                continue
            x, y = at(tr, pu["pos"])
            fd = min(pu["pos"] / sp, (tr["total"] - pu["pos"]) / sp, 1)
            parts += [rec(x, y, max(1.6 * run.size, 1.5), fd * b), [c1[0], c1[1], c1[2], 3.0], rec(5 * b, 0, 0, 0)]
        got = d["particles"]
        if lost:  # past the first restart only the glow part is known
            got, parts = got[:known], parts[:known]
        same(run, i, "particles", got, parts)


def check_flow(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    ps = [[W * r.next(), H * r.next(), 5 * r.next()] for _ in range(int(min(rnd(run.density * W * H / 25000) + 100, 2500)))]
    o = offsets(run.seed)
    ramp = [mixc(run.c2, run.c1, f32(f)) for f in (0.0, 1 / 3, 2 / 3, 1.0)]
    for i, dt, t, px, py, d in run.steps():
        on, kf, step, parts = run.mouse and px > -999, 0.004 / run.scale, dt * run.speed * 60, []
        for p in ps:
            x, y, life = p
            ang = (sin(o[0] + kf * x + 0.1 * t) + cos(o[1] + 1.3 * kf * y - 0.08 * t) + sin(o[2] + 0.5 * kf * (x + y))) * PI * 0.6
            vx, vy = cos(ang), sin(ang)
            if on:
                dx, dy = x - px, y - py
                dd = math.sqrt(dx * dx + dy * dy)
                if 1 < dd < 140:
                    w = 2 * (1 - dd / 140)
                    vx -= dy / dd * w
                    vy += dx / dd * w
            x2, y2 = x + step * vx, y + step * vy
            c = ramp[min(math.floor(2 * (sin(o[4] + 1.7 * ang) + 1)), 3)]
            parts += [rec(x, y, x2, y2), [c[0], c[1], c[2], 5.0], rec(0.6 * run.bright, max(0.9 * run.size1, 0.5), 0, 0)]
            life -= dt
            if life < 0 or x2 < -5 or x2 > W + 5 or y2 < -5 or y2 > H + 5:
                p[0], p[1], p[2] = W * r.next(), H * r.next(), 2 + 4 * r.next()
            else:
                p[0], p[1], p[2] = x2, y2, life
        same(run, i, "boardParticles", d["boardParticles"], parts)
        same(run, i, "boardFade", [[d["boardFade"]]], [rec(min(max(run.speed, 0.3) * 0.06 * dt * 1000 * 0.0625, 0.3))])


def check_swirl(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    ps = []
    for _ in range(int(min(rnd(run.density * 8 * max(W / 1200, 0.4)) + 200, 900))):
        x, y, life, k = W * r.next(), H * r.next(), 6 * r.next(), r.next()
        r.next(), r.next()
        v = 0.6 + 0.8 * r.next()
        r.next(), r.next(), r.next()
        ps.append([x, y, life, 1.5 + 1.5 * r.next(), k, v])
    for p in ps:
        a, b, c = r.next(), r.next(), r.next()
        p[1] = 0.5 * H + H * (a + b + c - 1.5) * 0.2
        p[2] = r.next() * p[3]
    o = offsets(run.seed)
    for i, dt, t, px, py, d in run.steps():
        on, kf, tt, parts = run.mouse and px > -999, 0.0022 / run.scale, 0.04 * t, []
        for p in ps:
            x, y, life, ttl, k, v = p
            fv = field(kf * x, tt + kf * y, o)
            ang = 2 * fv + (rnd(24 * fv) % 8) * PI / 4
            if on:
                dx, dy = x - px, y - py
                dd = math.sqrt(dx * dx + dy * dy)
                if 1 < dd < 120:
                    ang += 1.5 * (1 - dd / 120)
            life += dt * run.speed
            env = sin(min(life / ttl, 1) * PI)
            step = dt * (26 * v + 22) * run.speed
            x2, y2 = x + step * cos(ang), y + step * sin(ang)
            c = mixc(run.c2, run.c1, f32(k))
            parts += [rec(x, y, x2, y2), [c[0], c[1], c[2], 5.0], rec(0.9 * env * run.bright, (2.2 * k + 1) * run.size1, 0, 0)]
            if life > ttl or x2 < -10 or x2 > W + 10 or y2 < -10 or y2 > H + 10:
                p[0] = W * r.next()
                a, b, c3 = r.next(), r.next(), r.next()
                p[1] = 0.5 * H + H * (a + b + c3 - 1.5) * 0.2
                p[3] = 1.5 + 1.5 * r.next()
                p[2] = 0.0
            else:
                p[0], p[1], p[2] = x2, y2, life
        same(run, i, "boardParticles", d["boardParticles"], parts)
        same(run, i, "boardFade", [[d["boardFade"]]], [rec(min(dt * 0.16 * 1000 * 0.0625, 0.5))])


def check_coalesce(run):
    W, H, r = run.W, run.H, RNG(run.seed)
    a = W * H * run.density
    for _ in range(11 * int(min(rnd(a / 10000) + 120, 1500))):
        r.next()
    ps = []
    for _ in range(int(min(rnd(a / 88000) + 90, 1200))):
        k, sp, sz, ttl = r.next(), 0.1 + r.next(), 2 + 10 * r.next(), 100 + 500 * r.next()
        x, y = W * r.next(), H * r.next()
        life = ttl * r.next()
        a0 = atan2(H / 2 - y, W / 2 - x)
        ps.append([x, y, 6 * cos(a0), 6 * sin(a0), life, k, sp, sz, ttl])
    cols = [hue_mix(run.c1, run.c2, f32(p[5])) for p in ps]
    sf = clamp(min(W, H) / 700, 0.6, 1)
    for i, dt, t, px, py, d in run.steps():
        cx, cy = W / 2, H / 2
        if run.mouse and px > -999:
            cx, cy = W / 2 + (px - W / 2) * 0.25, H / 2 + (py - H / 2) * 0.25
        fr = dt * 1000 / 16.67
        rate = min(0.05 * fr, 1)
        parts = []
        for j, p in enumerate(ps):
            x, y, vx, vy, life, k, sp, sz, ttl = p
            ang = atan2(cy - y, cx - x) + 2.356194490192345
            vx += rate * (2 * cos(ang) - vx)
            vy += rate * (2 * sin(ang) - vy)
            life += fr
            step = fr * (0.5 + 0.5 * sf) * sp * run.speed
            x2, y2 = x + step * vx, y + step * vy
            tri = abs(fmod(life + ttl / 2, ttl) - ttl / 2) / (ttl / 2)
            c = cols[j]
            parts += [rec(x2, y2, sz * run.size1 * sf, min(tri * run.bright, 1)), [c[0], c[1], c[2], 7.0], rec(ang, 1, 0, 0)]
            if life > ttl:
                x, y = W * r.next(), H * r.next()
                a0 = atan2(H / 2 - y, W / 2 - x)
                p[0], p[1], p[2], p[3], p[4] = x, y, 6 * cos(a0), 6 * sin(a0), 0.0
            else:
                p[0], p[1], p[2], p[3], p[4] = x2, y2, vx, vy, life
        same(run, i, "boardParticles", d["boardParticles"], parts)


CHECKS = {name[len("check_"):]: fn for name, fn in globals().items() if name.startswith("check_")}


def pointer_path(seed, frames, W, H):
    """A wandering pointer that also leaves the screen (-9999) now and then."""
    r = RNG(seed * 7919 + 1)
    x, y, path = W * r.next(), H * r.next(), []
    for i in range(frames):
        if r.next() < 0.05:
            path.append((-9999.0, -9999.0))
            continue
        x = min(max(x + (r.next() - 0.5) * 90, -50), W + 50)
        y = min(max(y + (r.next() - 0.5) * 90, -50), H + 50)
        path.append((round(x, 2), round(y, 2)))
    return path


def main():
    # (seed, width, height, amount, dt, pointer reaction, frames)
    cases = [
        (7, 1440, 900, 0.7, 1 / 60, False, 40),
        (123, 1000, 700, 1.5, 0.1, True, 60),
        (4294967295, 803, 251, 0.2, 1 / 30, True, 60),
        (0, 300, 500, 0.05, 0.2, True, 40),
        (99991, 2560, 1440, 1.0, 1 / 24, True, 30),
    ]
    if QUICK:
        cases = cases[:3]
    failed = passed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for style, check in sorted(CHECKS.items()):
            for seed, W, H, amount, dt, mouse, frames in cases:
                path = pointer_path(seed, frames, W, H)
                path_file = os.path.join(tmp, "pointer.txt")
                with open(path_file, "w") as f:
                    f.write("\n".join("%r,%r" % p for p in path) + "\n")
                run = Run(style, W, H, seed, amount, dt, mouse, (path, path_file), frames)
                try:
                    check(run)
                    passed += 1
                except Mismatch as e:
                    failed += 1
                    print("MISMATCH %s seed %d %dx%d amount %g dt %g mouse %s: %s" % (style, seed, W, H, amount, dt, mouse, e))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
