#!/usr/bin/python3
"""End-to-end checks of glimfen-desktop on Wayland: a private headless sway (or a nested
one, or weston) started by tests/wayland_session.sh, with private D-Bus buses.

    wayland_test.py SCENARIO GLIMFEN_DESKTOP

Scenarios: outputs and lost (run with --nested), pictures, coverage, input, idle,
nolayershell (run with --weston); and cost, which is not a test: it prints the CPU time the
program spends per presented frame for a few styles.
The program logs every frame it shows ("frame OUTPUT N"); where the scenario counts layer
surfaces, it runs with WAYLAND_DEBUG=client, whose trace of the requests it sends names every
layer surface made (its layer and anchor) and destroyed. (sway's own debug log no longer does:
from sway 1.9 on it logs a new surface before the client has set its anchor, and no
destruction.)
"""

import json
import os
import re
import signal
import subprocess
import time

import glimfen_test as gt
from glimfen_test import check, cpu_seconds, run, wait_until

PROGRAM = None


def Desktop(env=None, style="snow"):
    """The program under test, with its frame log (env: extra environment)."""
    return gt.Desktop(PROGRAM, env=env, style=style)


def outputs():
    """sway's outputs: name -> record."""
    return {o["name"]: o for o in json.loads(run("swaymsg", "-r", "-t", "get_outputs"))}


WIRE_TRACE = {"WAYLAND_DEBUG": "client"}


def layer_surfaces(d):
    """The program's layer surfaces, from its protocol trace (a Desktop started with
    WIRE_TRACE): ([(layer, anchor) of each one made], number destroyed)."""
    text = d.text()
    anchors = {}
    made = []
    destroyed = 0
    # Object ids are reused once freed, so the requests are read in order. libwayland writes
    # interface@id, from 1.23 on interface#id.
    for m in re.finditer(r"zwlr_layer_shell_v1[@#]\d+\.get_layer_surface\(new id zwlr_layer_surface_v1[@#](\d+), "
                         r"[^\n]*?, (\d+), \"glimfen-desktop\"\)"
                         r"|-> zwlr_layer_surface_v1[@#](\d+)\.(set_anchor|destroy)\((\d*)\)", text):
        if m.group(1):
            anchors[m.group(1)] = len(made)
            made.append([m.group(2), "0"])
        elif m.group(3) in anchors and m.group(4) == "set_anchor":
            made[anchors[m.group(3)]][1] = m.group(5)
        elif m.group(3) in anchors:
            del anchors[m.group(3)]
            destroyed += 1
    return [tuple(x) for x in made], destroyed


def live_surfaces(d):
    made, destroyed = layer_surfaces(d)
    return len(made) - destroyed


def running(d, settle=0.5, window=3.0):
    """Outputs that showed a frame during `window` seconds."""
    return gt.running_screens(d, settle, window)


def stable_id(o):
    """The strips key of an output: make|model|serial, the connector added without a serial
    (which sway from 1.8 on reports as "Unknown")."""
    serial = "" if o["serial"] == "Unknown" else o["serial"]
    sid = "|".join([o["make"], o["model"], serial])
    return sid if serial else sid + "@" + o["name"]


def new_output():
    before = set(outputs())
    run("swaymsg", "create_output")
    check(wait_until(lambda: len(outputs()) == len(before) + 1, 10), "sway made a second output")
    return (set(outputs()) - before).pop()


def shot(name):
    path = os.path.join(os.environ.get("GLIMFEN_SHOTS") or gt.scratch(), f"wayland-{name}.png")
    run("grim", "-o", name, path)
    return path


# --- scenarios ---------------------------------------------------------------------

def scenario_outputs():
    # Nested sway: its outputs are windows of the headless one, so one can be unplugged.
    host = os.environ["GLIMFEN_HOST_SWAYSOCK"]
    d = Desktop(WIRE_TRACE)
    try:
        first = list(outputs())
        check(wait_until(lambda: live_surfaces(d) == len(first), 30),
              f"one layer surface per output at start ({live_surfaces(d)} for {first})")
        made, _ = layer_surfaces(d)
        check(all(layer == "0" and anchor == "15" for layer, anchor in made),
              f"on the background layer, anchored to all four edges: {made}")
        second = new_output()
        check(wait_until(lambda: live_surfaces(d) == 2, 20), "a surface for the new output")
        check(wait_until(lambda: running(d) == set(outputs()), 30), f"both outputs run: {running(d)}")
        run("swaymsg", "-s", host, f'[title=" - {second}$"] kill')
        check(wait_until(lambda: len(outputs()) == 1, 10), "the output went")
        check(wait_until(lambda: live_surfaces(d) == 1, 20), "its surface went with it")
        check(wait_until(lambda: running(d) == set(first), 20), "the remaining output keeps running")
        check(d.proc.poll() is None, "the program keeps running")
    finally:
        check(d.stop() == 0, "SIGTERM stops the program cleanly")
    check(wait_until(lambda: live_surfaces(d) == 0, 10), "no surface is left")


def scenario_pictures():
    second = new_output()
    strips = '{"left":{"on":true,"width":200,"fade":0,"darkness":1},' \
             '"right":{"on":false,"width":180,"fade":80,"darkness":1},' \
             '"top":{"on":false,"width":180,"fade":80,"darkness":1},' \
             '"bottom":{"on":false,"width":180,"fade":80,"darkness":1}}'
    gt.defaults(PROGRAM, "write", "strips." + stable_id(outputs()[second]), "-json", strips)
    d = Desktop()
    try:
        names = set(outputs())
        check(wait_until(lambda: running(d) == names, 40), f"every output runs: {running(d)}")
        for name in sorted(names):
            png = shot(name)
            left = gt.mean_rgb(png, 20, 300, 150, 400)
            body = gt.mean_rgb(png, 800, 300, 600, 400)
            print(name, "left", left, "body", body)
            # snow: a dark blue gradient (#0b1422 give or take) with white flakes
            check(body[2] > body[0] and 15 <= body[2] <= 80 and body[1] >= 8,
                  f"{name} shows the style's blue background: {body}")
            if name == second:
                check(max(left) <= 3, f"{name} has its stored left strip: {left}")
            else:
                check(left[2] >= 15, f"{name} has no strip: {left}")
    finally:
        d.stop()


def scenario_coverage():
    second = new_output()
    d = Desktop()
    cover = None
    try:
        names = set(outputs())
        check(wait_until(lambda: running(d) == names, 40), "both outputs run")
        run("swaymsg", "focus", "output", second)
        cover = subprocess.Popen(["foot", "--app-id", "glimfen-cover", "sleep", "600"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_until(lambda: "glimfen-cover" in run("swaymsg", "-t", "get_tree"), 20), "the test window opened")
        run("swaymsg", "[app_id=glimfen-cover]", "fullscreen", "enable")
        others = names - {second}
        check(wait_until(lambda: running(d) == others, 30), f"a fullscreen window on {second} pauses it only")
        # Out of fullscreen, but small: a tiled window alone on the output would still cover
        # it whole, and sway from 1.9 on asks nothing hidden to draw.
        run("swaymsg", "[app_id=glimfen-cover]", "fullscreen disable, floating enable, resize set 320 240")
        check(wait_until(lambda: running(d) == names, 30),
              f"{second} resumes when the window leaves fullscreen for a small floating one")
    finally:
        if cover:
            cover.terminate()
            cover.wait()
        d.stop()


def scenario_input():
    second = new_output()
    d = Desktop(WIRE_TRACE)
    try:
        check(wait_until(lambda: live_surfaces(d) == 2, 30), "two surfaces")
        check(wait_until(lambda: running(d) == set(outputs()), 40), "both outputs run")
        first = next(n for n in outputs() if n != second)
        run("swaymsg", "focus", "output", first)
        check(outputs()[first]["focused"], f"{first} has the focus")
        r = outputs()[second]["rect"]
        x, y = r["x"] + r["width"] // 2, r["y"] + r["height"] // 2
        run("swaymsg", "seat", "seat0", "cursor", "set", str(x), str(y))
        run("swaymsg", "seat", "seat0", "cursor", "press", "button1")
        run("swaymsg", "seat", "seat0", "cursor", "release", "button1")
        # sway focuses an empty workspace clicked on; a surface taking input would have
        # received the click instead.
        check(wait_until(lambda: outputs()[second]["focused"], 5),
              f"a click on {second}'s background reaches the compositor (its workspace takes the focus)")
    finally:
        d.stop()


def scenario_idle():
    mock = gt.start_mock("power_profiles_daemon", system=True)
    try:
        gt.wait_for_name("net.hadess.PowerProfiles", True)
        new_output()
        d = Desktop()
        try:
            check(wait_until(lambda: running(d) == set(outputs()), 40), "running")
            gt.set_property(True, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                            "net.hadess.PowerProfiles", "ActiveProfile", "power-saver")
            check(wait_until(lambda: running(d) == set(), 20), "the power-saver profile pauses every output")
            gt.check_idle(d)
            gt.set_property(True, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                            "net.hadess.PowerProfiles", "ActiveProfile", "balanced")
            check(wait_until(lambda: running(d) == set(outputs()), 30), "leaving power-saver resumes")
        finally:
            d.stop()
    finally:
        mock.terminate()
        mock.wait()


def scenario_nolayershell():
    mock = gt.start_mock("notification_daemon")
    try:
        gt.wait_for_name("org.freedesktop.Notifications", False)
        r = subprocess.run([PROGRAM], capture_output=True, text=True, timeout=60)
        check(r.returncode == 1, f"the program exits 1 ({r.returncode})")
        want = ("Glimfen Desktop needs a compositor with the layer-shell protocol (sway, KDE Plasma, "
                "Hyprland…); GNOME on Wayland does not offer it. Log in to an X11 session to use it there.")
        check(want in r.stderr, f"with the message on stderr: {r.stderr!r}")
        time.sleep(0.5)
        calls = [line for line in mock.text().splitlines(True) if " Notify " in line]
        check(len(calls) == 1 and "layer-shell protocol" in calls[0], f"and once as a notification: {calls}")
    finally:
        mock.terminate()
        mock.wait()


def scenario_lost():
    # Nested sway killed while frames are drawn: the program says it lost the compositor
    # and exits 1, promptly and without spinning on the dead connection meanwhile.
    d = Desktop()
    try:
        check(wait_until(lambda: running(d) == set(outputs()), 40), f"every output runs: {running(d)}")
        # sway names its socket sway-ipc.UID.PID.sock
        nested = int(re.search(r"sway-ipc\.\d+\.(\d+)\.sock$", os.environ["SWAYSOCK"]).group(1))
        cpu = cpu_seconds(d.proc.pid)
        os.kill(nested, signal.SIGKILL)
        killed = time.monotonic()
        cpu_after = 0.0
        # Sampled while it runs: a program that spins never ends, so its CPU time after the
        # kill is what shows it.
        while d.proc.poll() is None and time.monotonic() - killed < 20:
            try:
                cpu_after = cpu_seconds(d.proc.pid) - cpu
            except OSError:
                break
            time.sleep(0.1)
        took = time.monotonic() - killed
        alive = d.proc.poll() is None
        print(f"exit after {took:.2f} s, {cpu_after:.2f} s of CPU since the kill")
        check(not alive, f"the program exits after losing the compositor ({cpu_after:.1f} s CPU in {took:.1f} s)")
        check(cpu_after < 1.0, f"no busy loop while it goes: {cpu_after:.2f} s of CPU")
        # Ours, or Qt's: its own connection to the same compositor breaks at the same time.
        # Ours asks the event loop to end with 1; Qt's reader (a thread of its own on Qt 6.8)
        # ends the process at once when it sees the break, with 1 (Qt 6.4) or 255 (Qt 6.8's
        # _exit(-1)), often while ours is on its way out.
        said = [line for line in d.text().splitlines() if "frame" not in line][-3:]
        ours = any("lost the connection to the Wayland compositor" in line for line in said)
        qts = any("The Wayland connection broke" in line for line in said)
        check(ours or qts, f"it says why: {said}")
        want = {1, 255} if qts else {1}
        check(d.proc.returncode in want,
              f"exit status {' or '.join(map(str, sorted(want)))} (it was {d.proc.returncode}): {said}")
    finally:
        d.stop()


def scenario_cost():
    """Not a test: ms of the program's CPU time per presented frame, for three styles."""
    for style in ("snow", "aurora", "stars"):
        d = Desktop(style=style)
        try:
            wait_until(lambda: running(d, window=1.0), 40)
            time.sleep(2)
            f0, c0 = sum(d.frames().values()), cpu_seconds(d.proc.pid)
            time.sleep(20)
            f1, c1 = sum(d.frames().values()), cpu_seconds(d.proc.pid)
            frames = f1 - f0
            per = (c1 - c0) * 1000 / frames if frames else float("nan")
            print(f"{style:8s} {frames:4d} frames in 20 s, {per:.1f} ms CPU per frame")
        finally:
            d.stop()


SCENARIOS = {
    "outputs": scenario_outputs,
    "pictures": scenario_pictures,
    "coverage": scenario_coverage,
    "input": scenario_input,
    "idle": scenario_idle,
    "lost": scenario_lost,
    "nolayershell": scenario_nolayershell,
    "cost": scenario_cost,
}

if __name__ == "__main__":
    scenario, PROGRAM = gt.arguments(__doc__, 2, SCENARIOS)
    SCENARIOS[scenario]()
