#!/usr/bin/python3
"""End-to-end checks of glimfen-desktop's web page in a real X session (Xvfb + openbox,
started by tests/x_session.sh), with the GL renderer kept out of the way.

    web_session_test.py WAY GLIMFEN_DESKTOP COVER_WINDOW

WAY is how the GL renderer is kept out:
    flag      --renderer=web
    shader    GLIMFEN_SHADERS points at a shader source that does not compile
    nodriver  Mesa finds no driver (LIBGL_DRIVERS_PATH, GALLIUM_DRIVER) and GLVND no vendor library

Each way: one desktop window per screen shows the page drawing the style, a
"defaults write style snow" reaches the page, and a fullscreen window pauses only the
page of its own screen. The page's console lines ("style snow", "paused", "running")
reach the program's log under glimfen.desktop.page, naming the screen.
"""

import os
import re
import subprocess
import sys
import time

import glimfen_test as gt


def screen_states(desktop):
    """The last run state each screen's page reported: name -> "paused" | "running"."""
    states = {}
    for name, what in re.findall(r"page (\S+): (paused|running)$", desktop.text(), re.M):
        states[name] = what
    return states


def styles_seen(desktop):
    return re.findall(r"page (\S+): style (\S+)$", desktop.text(), re.M)


def grab(area):
    x, y, w, h = area
    out = os.path.join(gt.scratch(), f"grab-{time.monotonic_ns()}.txt")
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-resize", "160x90!",
                    "-depth", "8", "txt:" + out], check=True, capture_output=True)
    pixels = []
    with open(out) as f:
        for line in f:
            m = re.search(r"\((\d+),(\d+),(\d+)", line)
            if m and not line.startswith("#"):
                pixels.append(tuple(int(v) for v in m.groups()))
    return pixels


def mean_colour(pixels):
    n = max(1, len(pixels))
    return tuple(sum(p[i] for p in pixels) / n for i in range(3))


def spread(pixels):
    levels = [sum(p) / 3 for p in pixels]
    m = sum(levels) / max(1, len(levels))
    return (sum((v - m) ** 2 for v in levels) / max(1, len(levels))) ** 0.5


def main():
    way, program, cover_window = sys.argv[1], sys.argv[2], sys.argv[3]
    extra, args = {"QT_LOGGING_RULES": "glimfen.desktop.page.info=true"}, []
    if os.geteuid() == 0:
        extra["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium's sandbox refuses root
    if way == "flag":
        args = ["--renderer=web"]
    elif way == "shader":
        broken = os.path.join(gt.scratch(), "broken.glsl")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../resources/shaders/Shaders.glsl")
        with open(source) as f:
            text = f.read()
        with open(broken, "w") as f:
            f.write(text + "\n//@section f_broken\nvoid main()\n{\n    fragColor = vec4(undeclaredThing, 1.0);\n}\n")
        extra["GLIMFEN_SHADERS"] = broken
    elif way == "nodriver":
        # Mesa from 24.2 on has its drivers built in (LIBGL_DRIVERS_PATH no longer keeps them
        # out): GALLIUM_DRIVER names one it does not have.
        extra.update({"LIBGL_DRIVERS_PATH": "/nonexistent", "GALLIUM_DRIVER": "nonexistent",
                      "__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent", "__GLX_VENDOR_LIBRARY_NAME": "nonexistent"})
    else:
        gt.fail("unknown way " + way)

    gt.run("xrandr", "--setmonitor", "LEFT", "640/254x720/286+0+0", "none")
    gt.run("xrandr", "--setmonitor", "RIGHT", "640/254x720/286+640+0", "none")
    gt.defaults(program, "write", "style", "aurora")
    d = gt.Process([program] + args, env=extra, name="the program")
    cover = None
    try:
        gt.check(gt.wait_until(lambda: len(gt.desktop_windows()) == 3, 30),
                 f"one desktop window per screen: {gt.desktop_windows()}")
        screens = {"LEFT", "RIGHT", "screen"}
        gt.check(gt.wait_until(lambda: {n for n, s in styles_seen(d) if s == "aurora"} == screens, 60),
                 "every screen's page draws aurora")
        gt.check("drawing with" not in d.text(), "the GL renderer is not used")
        if way == "shader":
            said = [l for l in d.text().splitlines() if "did not compile" in l]
            gt.check(said and f"the shader source {broken} did not compile: section f_broken:" in said[0]
                     and "undeclaredThing" in said[0], f"the log says why, with the compiler's first message: {said}")
        monitors = gt.monitors()

        def moving(name):
            a = grab(monitors[name])
            time.sleep(0.5)
            return spread(a) > 5 and grab(monitors[name]) != a

        # A page says what it draws a moment before the picture reaches the screen.
        for name in ("LEFT", "RIGHT"):
            gt.check(gt.wait_until(lambda: moving(name), 15),
                     f"{name} shows a moving picture (spread {spread(grab(monitors[name])):.1f})")

        gt.defaults(program, "write", "style", "snow")
        gt.check(gt.wait_until(lambda: {n for n, s in styles_seen(d) if s == "snow"} == screens, 30),
                 "defaults write style snow reaches every page")

        def blue_night():
            r, g, b = mean_colour(grab(monitors["LEFT"]))
            return b > r + 3 and b > 12

        gt.check(gt.wait_until(blue_night, 15),
                 f"LEFT shows snow's blue night (mean colour "
                 f"{tuple(round(c) for c in mean_colour(grab(monitors['LEFT'])))})")

        cover = subprocess.Popen([cover_window, "RIGHT", "fullscreen"], stdout=subprocess.PIPE, text=True)
        cover.stdout.readline()
        gt.check(gt.wait_until(lambda: screen_states(d).get("RIGHT") == "paused", 20),
                 "a fullscreen window on RIGHT pauses RIGHT's page")
        time.sleep(1.0)
        states = screen_states(d)
        gt.check(states.get("LEFT") != "paused" and states.get("screen") != "paused",
                 f"the other pages keep running: {states}")
        cover.terminate()
        cover.wait()
        cover = None
        gt.check(gt.wait_until(lambda: screen_states(d).get("RIGHT") == "running", 20),
                 "RIGHT runs again once uncovered")
    finally:
        if cover:
            cover.terminate()
            cover.wait()
        rc = d.stop(15)
    gt.check(rc == 0, "SIGTERM stops the program cleanly")


if __name__ == "__main__":
    main()
