#!/usr/bin/python3
"""glimfen-saver in a real X session (Xvfb + openbox, started by tests/x_session.sh).

    saver_session_test.py SCENARIO GLIMFEN_SAVER TEST_WINDOW GLIMFEN_RENDER

window:  --window-id on a test window draws the style, follows a resize, draws on after
         SIGSTOP/SIGCONT, exits 0 on SIGTERM without drawing a frame after it, and shows a
         style stored while it runs.
destroy: the window going away ends the saver, exit 0, no frame after; a missing window
         and a wrong command line (exit 2) are said at once.
blank:   without a shader source the window is black and one line says why (it is missing).
options: --configure: OK stores the first-run values, closing stores nothing, a change
         made with the keyboard is stored by Return, and a settings folder that cannot be
         written is reported in the window, which stays open.
The saver logs every frame it shows ("frame N WxH", category glimfen.saver.frames).
"""

import json
import os
import re
import signal
import subprocess
import sys
import time

import glimfen_test as gt
from glimfen_test import Styles, check, fail, mean_colour, run, screenshot, size_of, wait_until

SAVER = WINDOW_HELPER = RENDER = RUN = None


class TestWindow:
    def __init__(self, w, h):
        self.proc = subprocess.Popen([WINDOW_HELPER, str(w), str(h)], stdout=subprocess.PIPE, text=True)
        self.id = self.proc.stdout.readline().strip()
        if not self.id.startswith("0x"):
            fail("the test window did not start")

    def destroy(self):
        self.proc.kill()
        self.proc.wait()


class Saver(gt.Process):
    """glimfen-saver with its frame log ("frame N WxH")."""

    def __init__(self, *args, env=None):
        e = {"QT_LOGGING_RULES": "glimfen.saver.frames.debug=true"}
        e.update(env or {})
        super().__init__([SAVER, *args], env=e, name="saver")

    def frames(self):
        return re.findall(r"frame (\d+) (\d+)x(\d+)", self.text())

    def nothing_drawn_after(self, marker):
        text = self.text()
        at = text.find(marker)
        return at >= 0 and "frame " not in text[at:]


def scenario_window():
    styles = Styles(RENDER, RUN)
    win = TestWindow(640, 400)
    s = Saver("--window-id", win.id, "--style", "contour")
    check(wait_until(lambda: len(s.frames()) >= 10), "the saver shows frames in the test window")
    check(all((w, h) == ("640", "400") for _, w, h in s.frames()), "frames are drawn at the window's size")
    shot = os.path.join(RUN, "window.png")
    check(screenshot(win.id, shot) and styles.shows(shot, "contour"),
          f"the window shows contour (colours nearest {styles.nearest(shot)})")

    run("xdotool", "windowsize", win.id, "320", "240")
    check(wait_until(lambda: any((w, h) == ("320", "240") for _, w, h in s.frames())),
          "after a resize the frames follow the window's new size")
    shot2 = os.path.join(RUN, "resized.png")
    # The first frames at the new size may reach the window a moment after they are logged.
    check(wait_until(lambda: screenshot(win.id, shot2) and size_of(shot2) == (320, 240)
                     and styles.shows(shot2, "contour"), 10),
          "the resized window is drawn all over")

    # XScreenSaver stops and continues its display modes (while its unlock dialog shows).
    s.proc.send_signal(signal.SIGSTOP)
    time.sleep(1)
    stopped_at = len(s.frames())
    s.proc.send_signal(signal.SIGCONT)
    check(wait_until(lambda: len(s.frames()) >= stopped_at + 10), "after SIGSTOP and SIGCONT it draws on")

    # The options window's OK in another process: the running saver shows the new style.
    # (--style given on the command line would win; this saver has one, so start another.)
    s.proc.send_signal(signal.SIGTERM)
    rc = s.wait_exit(3)
    check(rc == 0, f"SIGTERM ends the saver with exit 0 (got {rc})")
    check(s.nothing_drawn_after("stopping: SIGTERM"), "no frame is drawn after SIGTERM")

    s = Saver("--window-id", win.id)
    check(wait_until(lambda: "showing aurora" in s.text()), "a saver without options shows the stored style")
    stored = os.path.join(os.environ["XDG_CONFIG_HOME"], "glimfen-desktop", "saver.json")
    os.makedirs(os.path.dirname(stored), exist_ok=True)
    with open(stored + ".new", "w") as f:
        json.dump({"style": "contour", "palette": "own", "speed": 0.9, "brightness": 0.9}, f)
    os.rename(stored + ".new", stored)
    check(wait_until(lambda: "showing contour" in s.text(), timeout=5), "a stored change is applied while it runs")
    shot3 = os.path.join(RUN, "changed.png")
    check(wait_until(lambda: screenshot(win.id, shot3) and styles.shows(shot3, "contour"), timeout=5),
          "and shown")
    s.proc.send_signal(signal.SIGTERM)
    check(s.wait_exit(3) == 0, "SIGTERM ends it")
    win.destroy()


def scenario_destroy():
    win = TestWindow(400, 300)
    s = Saver("--window-id", win.id)
    check(wait_until(lambda: len(s.frames()) >= 5), "the saver draws")
    win.destroy()
    rc = s.wait_exit(3)
    check(rc == 0, f"the window's destruction ends the saver with exit 0 (got {rc})")
    check(s.nothing_drawn_after("stopping: the window went away"), "no frame is drawn after the window went away")

    # The command line's own answers.
    for args, want in ((["--version"], 0), (["--help"], 0), (["--bogus"], 2), ([], 2),
                       (["--window-id", "0x"], 2), (["--root", "--speed", "fast"], 2)):
        r = subprocess.run([SAVER, *args], capture_output=True, text=True, env=dict(os.environ, XSCREENSAVER_WINDOW=""))
        check(r.returncode == want, f"glimfen-saver {' '.join(args)} exits {want} (got {r.returncode})")
        if want == 2:
            check(r.stderr.startswith("glimfen-saver: ") and "usage:" in r.stderr, "with the reason and the usage")
    r = subprocess.run([SAVER, "--version"], capture_output=True, text=True)
    version = open(os.path.join(os.path.dirname(SAVER), "VERSION")).read().strip()
    check(r.stdout.strip() == "glimfen-saver " + version, f"--version says the version in VERSION ({version})")

    # A window that does not exist at all: said at once, not a usage error.
    s2 = Saver("--window-id", "0x7ffff0")
    rc = s2.wait_exit(5)
    check(rc == 1 and "there is no window 0x7ffff0" in s2.text(), "a missing window is reported, exit 1")


def scenario_blank():
    win = TestWindow(300, 200)
    s = Saver("--window-id", win.id, env={"GLIMFEN_SHADERS": os.path.join(RUN, "missing", "Shaders.glsl")})
    check(wait_until(lambda: "showing aurora" in s.text()), "the saver starts without a shader library")
    time.sleep(0.5)
    shot = os.path.join(RUN, "blank.png")
    check(screenshot(win.id, shot) and mean_colour(shot) == (0.0, 0.0, 0.0), "the window is black")
    warnings = [l for l in s.text().splitlines() if "cannot" in l or "no " in l]
    check(len(warnings) == 1 and "the shader source " + os.path.join(RUN, "missing", "Shaders.glsl") + " is missing"
          in warnings[0], f"one line says why: {warnings}")
    check(not s.frames(), "no frame is shown")
    s.proc.send_signal(signal.SIGTERM)
    check(s.wait_exit(3) == 0, "SIGTERM still ends it with exit 0")
    win.destroy()


def find_options_window(proc):
    def look():
        if proc.poll() is not None:
            return None
        ids = gt.windows("^Glimfen Desktop$")
        return ids[0] if ids else None
    return wait_until(look, timeout=15)


def options_run(config_home, keys, close_with):
    """Opens the options window, types the keys, then closes it (Return or alt+F4)."""
    env = dict(os.environ, XDG_CONFIG_HOME=config_home, QT_QPA_PLATFORM="xcb")
    log_path = os.path.join(RUN, f"options-{time.monotonic_ns()}.log")
    log = open(log_path, "w")
    proc = subprocess.Popen([SAVER, "--configure"], stdout=log, stderr=subprocess.STDOUT, env=env)
    wid = find_options_window(proc)
    if not wid:
        fail("the options window did not appear: " + open(log_path).read())
    run("xdotool", "windowactivate", "--sync", wid, check_rc=False)
    time.sleep(0.5)
    for k in keys:
        run("xdotool", "key", k)
        time.sleep(0.2)
    run("xdotool", "key", close_with)
    return proc, wid, log_path


def scenario_options():
    config = os.path.join(RUN, "config")
    os.makedirs(config)
    file = os.path.join(config, "glimfen-desktop", "saver.json")

    # Return on an untouched window stores the first-run values.
    proc, wid, _ = options_run(config, [], "Return")
    check(proc.wait(10) == 0, "OK closes the options window")
    check(os.path.exists(file), "OK writes saver.json")
    stored = json.load(open(file))
    check(stored == {"style": "aurora", "palette": "own", "speed": 0.9, "brightness": 0.9},
          f"the first-run values are aurora, own, 0.9, 0.9 (stored {stored})")

    # A change, then closing the window: nothing stored.
    before = open(file).read()
    mtime = os.stat(file).st_mtime_ns
    proc, wid, _ = options_run(config, ["Down"], "alt+F4")
    check(proc.wait(10) == 0, "closing the window ends the options")
    check(open(file).read() == before and os.stat(file).st_mtime_ns == mtime, "closing the window stores nothing")

    # The same change, then Return: the style after Aurora in the picker ("Silk") is stored.
    proc, wid, _ = options_run(config, ["Down"], "Return")
    check(proc.wait(10) == 0, "Return presses OK")
    stored = json.load(open(file))
    check(stored["style"] == "silk", f"the style chosen with the keyboard is stored ({stored['style']})")

    # A file where the settings folder should be: permissions do not stop root, this does.
    broken = os.path.join(RUN, "broken")
    os.makedirs(broken)
    with open(os.path.join(broken, "glimfen-desktop"), "w") as f:
        f.write("not a folder")
    proc, wid, log_path = options_run(broken, [], "Return")
    time.sleep(1.5)
    check(proc.poll() is None, "after a failed save the window stays open")
    shot = os.environ.get("GLIMFEN_SAVER_SHOT_DIR")
    if shot:
        run("import", "-window", "root", os.path.join(shot, "options-failed.png"))
    text = open(log_path).read()
    check("Couldn't save the screen saver settings: " + os.path.join(broken, "glimfen-desktop") +
          " is a file, not a folder" in text, "the failure and its reason are shown")
    run("xdotool", "windowactivate", "--sync", wid, check_rc=False)
    run("xdotool", "key", "alt+F4")
    check(proc.wait(10) == 0, "the window can still be closed")


def main():
    global SAVER, WINDOW_HELPER, RENDER, RUN
    scenario, SAVER, WINDOW_HELPER, RENDER = sys.argv[1:5]
    RUN = gt.scratch()
    {"window": scenario_window, "destroy": scenario_destroy, "blank": scenario_blank,
     "options": scenario_options}[scenario]()


if __name__ == "__main__":
    main()
