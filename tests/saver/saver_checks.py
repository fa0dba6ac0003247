"""Shared pieces of the saver's end-to-end tests: checks, waiting, and telling which style
a picture shows by comparing its colours with pictures of candidate styles drawn by
glimfen-render with the saver's settings."""

import os
import subprocess
import sys
import time

# Styles whose colours differ enough to tell apart.
CANDIDATES = ["aurora", "contour", "snow", "mesh", "fireflies"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


def wait_until(condition, timeout=15.0, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def run(*args, check_rc=True, **kw):
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    if check_rc and r.returncode != 0:
        fail(f"{' '.join(args)} exited {r.returncode}: {r.stderr.strip()}")
    return r.stdout


def pixels(png):
    """The picture scaled to 160 x 90, as (r, g, b) tuples."""
    data = subprocess.run(["convert", png, "-alpha", "off", "-scale", "160x90!", "-depth", "8", "ppm:-"],
                          capture_output=True, check=True).stdout
    body = data.split(b"\n", 3)[3]  # after "P6", "W H" and "255"
    return [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]


def signature(png):
    """Colour, regardless of how bright: the chromaticity of the brightest tenth of the
    picture (the style's lit parts) and of the whole."""
    pix = sorted(pixels(png), key=lambda p: 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2])

    def chroma(ps):
        m = [sum(p[c] for p in ps) / len(ps) for c in range(3)]
        total = sum(m) or 1
        return [v / total for v in m]
    return chroma(pix[-len(pix) // 10:]) + chroma(pix)


def mean_colour(png):
    out = run("convert", png, "-alpha", "off", "-scale", "1x1!", "-format",
              "%[fx:255*r] %[fx:255*g] %[fx:255*b]", "info:")
    return tuple(float(v) for v in out.split())


def spread(png):
    """Standard deviation of the grey levels, 0..1: 0 for a plain fill."""
    return float(run("convert", png, "-alpha", "off", "-colorspace", "gray", "-format",
                     "%[fx:standard_deviation]", "info:"))


def size_of(png):
    w, h = run("identify", "-format", "%w %h", png).split()
    return int(w), int(h)


class Styles:
    """Colour signatures of the candidate styles, drawn like the saver draws them."""

    def __init__(self, render_tool, folder):
        self.signatures = {}
        for style in CANDIDATES:
            out = os.path.join(folder, f"ref-{style}.png")
            run(render_tool, "render", "--style", style, "--size", "640x360", "--time", "2",
                "--speed", "0.9", "--brightness", "0.9", "--amount", "0.8", "--out", out)
            self.signatures[style] = signature(out)

    def nearest(self, png):
        if not os.path.exists(png):
            return None
        s = signature(png)
        return min(self.signatures, key=lambda k: sum((a - b) ** 2 for a, b in zip(s, self.signatures[k])))

    def shows(self, png, style):
        """The picture is drawn (not a plain fill) and its colours are closest to the style's."""
        return spread(png) > 0.01 and self.nearest(png) == style


def screenshot(window, out):
    """The window's pixels as the X server has them ("root" for the whole screen)."""
    r = subprocess.run(["import", "-silent", "-window", window, out], capture_output=True, text=True)
    return r.returncode == 0 and os.path.exists(out)
