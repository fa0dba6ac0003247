#!/usr/bin/env python3
"""The wallpaper plugin in a real Plasma 6 session, end to end.

Runs as an unprivileged user inside a session bus (scripts/plasma-test starts it in a
Debian 13 root with Plasma's packages and the project installed under /usr): a headless
kwin_wayland (--virtual, 1920x1080) with plasmashell inside, the plugin chosen through
plasmashell's scripting interface, pictures taken through KWin's screenshot interface.

    plasma_host_test.py OUTDIR      screenshots and the programs' logs go to OUTDIR
    plasma_host_test.py OUTDIR --after-removal
                                    the next login after the package's removal (OUTDIR
                                    as the run before left it)
"""

import json
import os
import re
import subprocess
import sys
import time

import dbus
from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import glimfen_test as gt  # noqa: E402 (its folder is put on the path first)


def probe(seconds, path):
    """plasmashell's GUI thread as a D-Bus peer sees it: every 20 ms an Introspect call to
    /PlasmaShell (Qt answers calls to an object on the object's own thread, here
    plasmashell's GUI thread; a Peer.Ping would be answered by Qt's D-Bus thread), its
    round trip in ms written to path as JSON."""
    bus = dbus.SessionBus()
    shell = bus.get_object("org.kde.plasmashell", "/PlasmaShell")
    times = []
    end = time.monotonic() + seconds
    tick = time.monotonic()
    while time.monotonic() < end:
        t0 = time.monotonic()
        shell.Introspect(dbus_interface="org.freedesktop.DBus.Introspectable", timeout=30)
        times.append((time.monotonic() - t0) * 1000)
        tick = max(tick + 0.02, time.monotonic())
        time.sleep(max(0.0, tick - time.monotonic()))
    with open(path, "w") as f:
        json.dump(times, f)


if sys.argv[1:2] == ["--probe"]:
    probe(float(sys.argv[2]), sys.argv[3])
    sys.exit(0)

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
SOCKET = "wayland-glimfen"
XDISPLAY = ":77"
RUNTIME = os.environ["XDG_RUNTIME_DIR"]
HOME = os.environ["HOME"]
W, H = 1920, 1080

procs = []
# A failed step is counted and the run goes on, to look at every step.
check = gt.expect
wait = gt.wait_until


def session_env(**extra):
    env = dict(os.environ)
    env.update(XDG_CURRENT_DESKTOP="KDE", KDE_FULL_SESSION="true", KDE_SESSION_VERSION="6",
               XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
    env.update(extra)
    return env


def start(name, args, env):
    """A program of the session, its output in OUT/name.log."""
    p = gt.Process(args, env=env, name=name, log_path=os.path.join(OUT, name + ".log"))
    procs.append(p)
    return p


def log_text(name):
    with open(os.path.join(OUT, name + ".log"), errors="replace") as f:
        return f.read()


def wallpaper_lines(name="plasmashell"):
    return [l for l in log_text(name).splitlines() if "glimfen wallpaper" in l]


bus = dbus.SessionBus()


def has_name(name):
    return bool(bus.name_has_owner(name))


def evaluate(script):
    shell = dbus.Interface(bus.get_object("org.kde.plasmashell", "/PlasmaShell"), "org.kde.PlasmaShell")
    return shell.evaluateScript(script, timeout=60)


shot_way = []


def shot(name):
    """The whole screen, saved as OUT/name.png: through KWin's screenshot interface where
    KWin offers it (it does only when it composites with OpenGL), else from the X server
    that KWin's output window is on."""
    if not shot_way:
        try:
            bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2").Introspect(
                dbus_interface="org.freedesktop.DBus.Introspectable")
            shot_way.append("kwin")
        except dbus.exceptions.DBusException:
            shot_way.append("x11")
        print("      screenshots: " + ("KWin's screenshot interface" if shot_way[0] == "kwin" else
                                      "KWin composites without OpenGL here (no ScreenShot2): its output window "
                                      "on the X server"), flush=True)
    if shot_way[0] == "x11":
        path = os.path.join(OUT, name + ".png")
        subprocess.run(["import", "-silent", "-window", "root", path], check=True, timeout=60,
                       env=dict(os.environ, DISPLAY=XDISPLAY))
        return Image.open(path).convert("RGB")
    kwin = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"), "org.kde.KWin.ScreenShot2")
    r, w = os.pipe()
    meta = kwin.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(w), timeout=60)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        data = f.read()
    width, height, stride, fmt = (int(meta[k]) for k in ("width", "height", "stride", "format"))
    raw = "RGBA" if fmt in (17, 18) else "BGRA"  # QImage's RGBA8888 kinds, else (A)RGB32
    img = Image.frombuffer("RGBA", (width, height), data, "raw", raw, stride, 1).convert("RGB")
    img.save(os.path.join(OUT, name + ".png"))
    return img


def mean(img, box):
    return sum(ImageStat.Stat(img.crop(box)).mean) / 3


def changed(a, b, box):
    """Mean absolute difference of two pictures over box, 0..255."""
    return sum(ImageStat.Stat(ImageChops.difference(a.crop(box), b.crop(box))).mean) / 3


def defaults(*words):
    subprocess.run(["glimfen-desktop", "defaults", *words], check=True, env=session_env(), timeout=30)


def kwin_windows(of_class):
    """KWin's windows of a resource class (or its org.kde. name): dicts with caption, x, y, w, h and whether KWin
    takes it for a desktop window, from a KWin script that prints them to KWin's log."""
    token = "glimfen-%d" % time.monotonic_ns()
    script = os.path.join(OUT, token + ".js")
    with open(script, "w") as f:
        f.write("""
for (const w of workspace.windowList()) {
    if (w.resourceClass == "%s" || w.resourceClass == "org.kde.%s")
        console.info("%s " + JSON.stringify({caption: w.caption, x: w.frameGeometry.x, y: w.frameGeometry.y,
                     w: w.frameGeometry.width, h: w.frameGeometry.height, desktop: w.desktopWindow,
                     cx: w.clientGeometry ? w.clientGeometry.x : w.frameGeometry.x,
                     cy: w.clientGeometry ? w.clientGeometry.y : w.frameGeometry.y, popup: !!w.popupWindow,
                     hidden: w.hidden || w.minimized}));
}
console.info("%s done");
""" % (of_class, of_class, token, token))
    kwin = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"), "org.kde.kwin.Scripting")
    sid = kwin.loadScript(script)
    dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting/Script%d" % sid), "org.kde.kwin.Script").run()
    done = wait(lambda: (token + " done") in log_text("kwin"), 15)
    try:
        kwin.unloadScript(script)
    except dbus.exceptions.DBusException:
        pass
    if not done:
        raise RuntimeError("KWin's script did not answer: " + log_text("kwin")[-2000:])
    found = []
    for line in log_text("kwin").splitlines():
        if token + " {" in line:
            found.append(json.loads(line.split(token + " ", 1)[1]))
    return found


def accessible(name, timeout=20, app="glimfen-desktop"):
    """The rectangle inside its window of app's shown element whose accessible name starts
    with `name`, found as a screen reader finds it (AT-SPI), or None."""
    return gt.control(app, re.compile("^" + re.escape(name)), timeout=timeout, in_window=True)


def atspi_dump(app, path):
    """app's accessible tree, one element a line (role, name, states shown), into path."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    lines = []

    def walk(node, depth):
        if node is None or depth > 40 or len(lines) > 5000:
            return
        try:
            showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
            lines.append("%s%s %r%s" % ("  " * depth, node.get_role_name(), node.get_name(), " showing" if showing else ""))
            count = node.get_child_count()
        except Exception as e:
            lines.append("%s(%r)" % ("  " * depth, e))
            return
        for i in range(count):
            try:
                walk(node.get_child_at_index(i), depth + 1)
            except Exception as e:
                lines.append("%s(%r)" % ("  " * depth, e))

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_name() == app:
            walk(a, 0)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def control(name, timeout=20):
    """The rectangle of the control of glimfen-desktop's panel named `name` (above), or None."""
    return accessible(name, timeout)


def click_in_panel(rect):
    """A click, through the X server KWin's output window is on (KWin reads its pointer
    there, as from a mouse), in the middle of rect inside the panel's window."""
    panels = [w for w in kwin_windows("glimfen-desktop") if w["caption"] == "Glimfen Desktop" and not w["hidden"]]
    if not panels:
        raise RuntimeError("no panel window in KWin's list")
    p = panels[0]
    x, y = int(p["x"] + rect[0] + rect[2] / 2), int(p["y"] + rect[1] + rect[3] / 2)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True, timeout=30,
                   env=dict(os.environ, DISPLAY=XDISPLAY))


def click_at(x, y, button=1):
    subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", str(button)], check=True, timeout=30,
                   env=dict(os.environ, DISPLAY=XDISPLAY))


def click_in(window, rect):
    """A click in the middle of rect inside a window of kwin_windows()."""
    click_at(window["cx"] + rect[0] + rect[2] / 2, window["cy"] + rect[1] + rect[3] / 2)


def stored_style():
    try:
        with open(os.path.join(HOME, ".config", "glimfen-desktop", "desktop.json")) as f:
            return json.load(f).get("style")
    except (OSError, ValueError):
        return None


def shell_cpu(pid, when, seconds=20):
    """Reports what plasmashell (pid) spends over `seconds`, with the budget's last word."""
    start = gt.cpu_seconds(pid)
    time.sleep(seconds)
    budget = [l.strip() for l in log_text("plasmashell").splitlines() if "budget:" in l]
    print("      plasmashell's CPU %s: %.1f %% of one core over %d s (%s)"
          % (when, (gt.cpu_seconds(pid) - start) * 100 / seconds, seconds, budget[-1] if budget else "no budget line"),
          flush=True)


def start_plasmashell(name, settle=8, **extra):
    started = time.monotonic()
    p = start(name, ["plasmashell", "--no-respawn"], session_env(**extra))
    check(wait(lambda: has_name("org.kde.plasmashell"), 90), name + " is on the session bus")
    print("      %s on the bus after %.1f s" % (name, time.monotonic() - started), flush=True)
    time.sleep(settle)  # the desktop containment and its wallpaper load after the name
    return p


def start_session():
    """Xvfb (where KWin's output is a window on it) and kwin_wayland, as in main()."""
    kwin_env = dict(os.environ, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", XDG_CURRENT_DESKTOP="KDE")
    if os.environ.get("GLIMFEN_PLASMA_X11", "1" if not os.path.exists("/dev/dri") else "0") == "1":
        start("xvfb", ["Xvfb", XDISPLAY, "-screen", "0", "%dx%dx24" % (W, H), "-nolisten", "tcp"], os.environ)
        check(wait(lambda: os.path.exists("/tmp/.X11-unix/X" + XDISPLAY[1:]), 30), "Xvfb runs")
        output = ["--x11-display", XDISPLAY]
    else:
        output = ["--virtual"]
    start("kwin", ["kwin_wayland", *output, "--width", str(W), "--height", str(H), "--no-lockscreen",
                   "--socket", SOCKET], kwin_env)
    if not check(wait(lambda: os.path.exists(os.path.join(RUNTIME, SOCKET)) and has_name("org.kde.KWin"), 60),
                 "kwin_wayland runs"):
        return False
    # Services that the bus starts (Plasma's activity manager) run on the compositor too.
    subprocess.run(["dbus-update-activation-environment", "WAYLAND_DISPLAY=" + SOCKET, "QT_QPA_PLATFORM=wayland",
                    "XDG_CURRENT_DESKTOP=KDE", "XDG_SESSION_TYPE=wayland", "KDE_FULL_SESSION=true",
                    "KDE_SESSION_VERSION=6"], check=False, timeout=30)
    return True


LAYOUT = os.path.join(HOME, ".config", "plasma-org.kde.plasma.desktop-appletsrc")


def layout_plugins():
    try:
        with open(LAYOUT) as f:
            return sorted(set(l.strip().split("=", 1)[1] for l in f if l.startswith("wallpaperplugin=")))
    except OSError:
        return []


def after_removal():
    """The next login after the package was removed with our wallpaper chosen (main() left
    it chosen in the layout; scripts/plasma-test removed the package): Plasma's own image
    wallpaper with its default picture, as soon as in a login that never had us."""
    check(layout_plugins() == ["org.kde.image"], "the layout names Plasma's image wallpaper again (%s)"
          % layout_plugins())
    if not start_session():
        return
    default = Image.open(os.path.join(OUT, "01-plasma-default.png")).convert("RGB")
    started = time.monotonic()
    start_plasmashell("plasmashell-after-removal", settle=0)
    shown = wait(lambda: changed(shot("17-after-removal"), default, MIDDLE) < 3, 60, step=1)
    took = time.monotonic() - started
    print("      Plasma's default wallpaper after %.1f s" % took, flush=True)
    with open(os.path.join(OUT, "first-start.json")) as f:
        first = json.load(f)["seconds"]
    check(bool(shown) and took <= first + 5, "Plasma's default wallpaper shows as after a first login (%.1f s, %.1f s "
          "then)" % (took, first))


def shell_resources(pid):
    """plasmashell's threads and resident memory (MB)."""
    with open("/proc/%d/status" % pid) as f:
        status = dict(l.split(":", 1) for l in f.read().splitlines() if ":" in l)
    return int(status["Threads"]), int(status["VmRSS"].split()[0]) / 1024


def thread_names(pid):
    names = {}
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, t)) as f:
                n = f.read().strip()
        except OSError:
            continue
        names[n] = names.get(n, 0) + 1
    return names


def stalls(name, seconds, change):
    """The round trips of the probe (above) in ms while change(i) runs every half second
    for `seconds`: (worst, 99th percentile, count), the samples kept in OUT/name.json."""
    path = os.path.join(OUT, name + ".json")
    p = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--probe", str(seconds), path])
    i = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        change(i)
        i += 1
        time.sleep(0.5)
    p.wait(seconds + 60)
    with open(path) as f:
        times = sorted(json.load(f))
    return times[-1], times[int(len(times) * 0.99)], len(times), i


# Styles not drawn before in the session among them: each is new to the renderer once.
SETTINGS_CHANGES = [("style", "aurora"), ("brightness", "0.6"), ("style", "silk"), ("speed", "0.5"),
                    ("style", "stars"), ("density", "0.7"), ("style", "circuit"), ("brightness", "0.95"),
                    ("style", "hex"), ("speed", "0.9"), ("style", "ripples"), ("density", "1.0"),
                    ("style", "mesh"), ("style", "snow")]


def settings_change(i):
    defaults("write", *SETTINGS_CHANGES[i % len(SETTINGS_CHANGES)])


# The wallpaper area the checks read: the middle of the screen, away from the panel and
# the desktop's icons.
MIDDLE = (560, 240, 1360, 840)
LEFT_EDGE = (0, 400, 24, 900)


def plasma_dialog():
    # Plasma's own dialog, the user's way: a right click on the empty desktop, "Desktop and
    # Wallpaper" in its menu, a style tile on our page; it applies at once.
    defaults("write", "style", "snow")
    time.sleep(3)
    before_dialog = shot("12-before-the-dialog")
    shell_windows = [w["caption"] for w in kwin_windows("plasmashell")]
    click_at(1100, 650, 3)
    time.sleep(2)
    shot("13-the-desktop-menu")
    # Plasma's desktop menu is not in plasmashell's accessible tree (a widget menu on
    # Wayland): its first entry, "Desktop and Wallpaper", is chosen with the keyboard.
    subprocess.run(["xdotool", "key", "Down", "Return"], check=True, timeout=30, env=dict(os.environ, DISPLAY=XDISPLAY))

    def dialogs():
        return [w for w in kwin_windows("plasmashell") if w["caption"] not in shell_windows and not w["popup"]]

    dialog = wait(dialogs, 30, step=2)
    check(bool(dialog), "the desktop's menu opens Plasma's dialog (%s)" % dialog)
    tile = accessible("Aurora", 30, "plasmashell") if dialog else None
    if not check(bool(tile), "the dialog shows our page with its style tiles") and dialog:
        atspi_dump("plasmashell", os.path.join(OUT, "atspi-plasmashell.txt"))
    shot("14-our-page-in-plasmas-dialog")
    if tile:
        click_in(dialog[0], tile)
        check(wait(lambda: stored_style() == "aurora", 10), "a click on \"Aurora\" stores the style (%s)"
              % stored_style())
        time.sleep(3)
        shot("15-page-after-the-click")
        apply = accessible("Apply", 5, "plasmashell")
        ok = accessible("OK", 5, "plasmashell")
        if apply:
            click_in(dialog[0], apply)
            time.sleep(1)
        if ok:
            click_in(dialog[0], ok)
        check(bool(ok) and wait(lambda: not dialogs(), 20, step=1), "OK closes the dialog")
        time.sleep(2)
        after_dialog = shot("16-after-the-dialog")
        check(changed(after_dialog, before_dialog, MIDDLE) > 10, "the picture shows the new style (%.1f)"
              % changed(after_dialog, before_dialog, MIDDLE))
        check(stored_style() == "aurora", "and the style stays stored (%s)" % stored_style())


def main():
    defaults("write", "style", "mesh")
    defaults("write", "fps", "30")
    os.makedirs(os.path.join(HOME, "Desktop"), exist_ok=True)
    with open(os.path.join(HOME, "Desktop", "glimfen-test.txt"), "w") as f:
        f.write("an icon on the desktop\n")

    # KWin's output: a virtual one (--virtual); with GLIMFEN_PLASMA_X11=1 (the default here,
    # where no GPU device node exists and KWin's virtual output composites without
    # OpenGL and so offers no screenshot interface) a window on a private Xvfb instead.
    if not start_session():
        return
    # plasmashell with its accessibility tree on, as for a screen reader: its menus and its
    # dialog are found by their names.
    a11y = start("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], session_env())
    wait(lambda: has_name("org.a11y.Bus"), 30)
    started = time.monotonic()
    shell = start_plasmashell("plasmashell", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", settle=0)
    # How long a first login takes to show Plasma's wallpaper: until the picture holds still.
    time.sleep(2)
    default = shot("01-plasma-default")
    for _ in range(30):
        time.sleep(1)
        now = shot("01-plasma-default")
        if changed(now, default, MIDDLE) < 1:
            break
        default = now
    with open(os.path.join(OUT, "first-start.json"), "w") as f:
        json.dump({"seconds": time.monotonic() - started - 1}, f)
    print("      Plasma's wallpaper shown after %.1f s" % (time.monotonic() - started - 1), flush=True)
    time.sleep(6)
    default = shot("01-plasma-default")

    # plasmashell before our plugin was ever chosen: its threads and memory, and its GUI
    # thread's answers while the settings change (they change nothing in Plasma's image
    # wallpaper). The probe sees a stall: a script that keeps that thread busy for 300 ms.
    # Measured after a change of wallpaper as the one back from ours below (Plasma's plain
    # colour and back), which loads Plasma's image again.
    time.sleep(10)
    first = shell_resources(shell.pid)
    evaluate('desktops().forEach(function (d) { d.wallpaperPlugin = "org.kde.color"; d.reloadConfig(); });')
    time.sleep(5)
    evaluate('desktops().forEach(function (d) { d.wallpaperPlugin = "org.kde.image"; d.reloadConfig(); });')
    time.sleep(35)  # Qt's pooled threads end after 30 s idle
    before = shell_resources(shell.pid)
    before_names = thread_names(shell.pid)
    print("      plasmashell with Plasma's image wallpaper: %d threads, %.1f MB resident (%d, %.1f MB at its start)"
          % (before + first), flush=True)
    busy = stalls("stalls-calibration", 4, lambda i: i == 4 and evaluate(
        "var t = Date.now(); while (Date.now() - t < 300) {}"))
    check(busy[0] >= 250, "the probe sees plasmashell's GUI thread busy for 300 ms (worst %.0f ms)" % busy[0])
    base = stalls("stalls-image-wallpaper", 60, settings_change)
    print("      plasmashell's GUI thread with Plasma's image wallpaper, %d settings changes in 60 s: worst %.1f ms, "
          "99th percentile %.1f ms, %d samples" % (base[3], base[0], base[1], base[2]), flush=True)
    defaults("write", "style", "mesh")

    # The user's way: "Glimfen Desktop" from the menu (glimfen-desktop --panel), then a click
    # on the panel's offer. The program makes no window of its own on Plasma 6; the plugin
    # draws at once, without a restart; the program then costs nothing.
    program = start("glimfen-desktop", ["glimfen-desktop", "--panel"],
                    session_env(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
    offer = control("Use as Plasma wallpaper", 30)
    check(bool(offer), "the panel offers \"Use as Plasma wallpaper\"")
    check(bool(control("Plasma draws its own desktop", 5)), "with one sentence on what it does")
    ours = kwin_windows("glimfen-desktop")
    check([w["caption"] for w in ours if not w["hidden"]] == ["Glimfen Desktop"],
          "no window of ours but the panel: %s" % ours)
    # The offer's sentence came after the panel was made: the window grew to hold it.
    quit_row = control("Quit Glimfen Desktop", 5)
    panel_h = max([w["h"] for w in ours if w["caption"] == "Glimfen Desktop"] or [0])
    check(bool(quit_row) and quit_row[1] + quit_row[3] <= panel_h,
          "the panel's last row shows (%s in a panel %d high)" % (quit_row, panel_h))
    shot("01b-the-offer")
    if offer:
        click_in_panel(offer)
    else:
        evaluate('desktops().forEach(function (d) { d.wallpaperPlugin = "com.glimfen.desktop"; '
                 'd.currentConfigGroup = ["Wallpaper", "com.glimfen.desktop", "General"]; d.reloadConfig(); });')
    running = wait(lambda: [l for l in wallpaper_lines() if " running," in l], 60)
    check(bool(control("Glimfen Desktop is now Plasma", 15)), "the panel confirms it")
    check(" now draws the desktop" in log_text("glimfen-desktop"), "the program says the plugin took over")
    shot("01c-confirmed")
    subprocess.run(["xdotool", "key", "Escape"], check=False, timeout=30, env=dict(os.environ, DISPLAY=XDISPLAY))
    time.sleep(2)
    cpu0 = gt.cpu_seconds(program.pid)
    time.sleep(10)
    used = (gt.cpu_seconds(program.pid) - cpu0) * 1000
    check(used <= 30, "the program itself spends nothing while the plugin draws (%d ms of CPU in 10 s)" % used)
    ours = kwin_windows("glimfen-desktop")
    check(not [w for w in ours if not w["hidden"]], "and shows no window: %s" % ours)
    check(bool(running), "the plugin runs (its log line: %s)" % (running[0] if running else wallpaper_lines()))
    m = re.search(r"screen (\S*) running", running[0]) if running else None
    screen_id = m.group(1) if m else ""
    time.sleep(3)
    a = shot("02-mesh")
    time.sleep(1)
    b = shot("03-mesh-a-second-later")
    check(changed(a, default, MIDDLE) > 10, "the style shows, not Plasma's default wallpaper (%.1f)"
          % changed(a, default, MIDDLE))
    check(changed(a, b, MIDDLE) > 0.5, "two screenshots a second apart differ (%.2f)" % changed(a, b, MIDDLE))
    shell_cpu(shell.pid, "with our wallpaper drawing")

    # A left strip for this screen: the left edge goes dark, the desktop's icon stays over it.
    strip = ('{"left":{"on":true,"width":220,"fade":20,"darkness":1},'
             '"right":{"on":false,"width":180,"fade":80,"darkness":1},'
             '"top":{"on":false,"width":180,"fade":80,"darkness":1},'
             '"bottom":{"on":false,"width":180,"fade":80,"darkness":1}}')
    defaults("write", "strips." + screen_id, "-json", strip)
    time.sleep(2)
    c = shot("04-left-strip-and-icon")
    check(mean(c, LEFT_EDGE) < 3 < mean(a, LEFT_EDGE), "a stored left strip darkens the left edge (%.1f, was %.1f)"
          % (mean(c, LEFT_EDGE), mean(a, LEFT_EDGE)))
    icon = c.crop((0, 0, 200, 200)).convert("L")
    bright = sum(1 for v in icon.getdata() if v > 150)
    check(bright > 200, "the desktop's icon shows over the wallpaper (%d bright pixels in its corner)" % bright)

    defaults("write", "style", "snow")
    time.sleep(2)
    d = shot("05-snow")
    check(changed(c, d, MIDDLE) > 10, "defaults write style snow changes it (%.1f)" % changed(c, d, MIDDLE))

    # A fullscreen window pauses it; closing it resumes.
    qml = os.path.join(OUT, "fullscreen.qml")
    with open(qml, "w") as f:
        f.write('import QtQuick\nWindow { visible: true; visibility: Window.FullScreen; color: "#208040" }\n')
    window = start("fullscreen-window", ["qml6", qml], session_env())
    covered = wait(lambda: [l for l in wallpaper_lines() if " covered," in l], 30)
    check(bool(covered), "a fullscreen window pauses it (%s)" % (covered[-1] if covered else wallpaper_lines()[-3:]))
    e = shot("06-fullscreen-window")
    time.sleep(3)
    held = wallpaper_lines()
    window.terminate()
    window.wait(10)
    resumed = wait(lambda: [l for l in wallpaper_lines()[len(held):] if " running," in l], 30)
    check(bool(resumed), "closing the window resumes it")
    if covered and resumed:
        n = int(re.search(r"(\d+) frames drawn", covered[-1]).group(1))
        k = int(re.search(r"(\d+) frames drawn", resumed[0]).group(1))
        check(n == k, "no frame is drawn while covered (%d frames at the pause, %d at the resume)" % (n, k))
    time.sleep(1)
    f1 = shot("07-after-the-window")
    time.sleep(1)
    f2 = shot("08-after-the-window-a-second-later")
    check(changed(f1, f2, MIDDLE) > 0.3, "it moves again (%.2f)" % changed(f1, f2, MIDDLE))
    del e

    # A minute of settings changes with our plugin drawing: plasmashell's GUI thread answers
    # as with its own wallpaper (or within 50 ms where that one answers well within it).
    threads_ours = shell_resources(shell.pid)
    ours_stalls = stalls("stalls-our-wallpaper", 60, settings_change)
    print("      plasmashell's GUI thread with our wallpaper, %d settings changes in 60 s: worst %.1f ms, "
          "99th percentile %.1f ms, %d samples" % (ours_stalls[3], ours_stalls[0], ours_stalls[1], ours_stalls[2]),
          flush=True)
    if base[0] <= 25:
        check(ours_stalls[0] <= 50, "plasmashell's GUI thread never stalls over 50 ms (worst %.1f ms; %.1f ms with "
              "Plasma's image wallpaper)" % (ours_stalls[0], base[0]))
    else:
        check(ours_stalls[0] <= 2 * base[0] and ours_stalls[1] <= max(50, 2 * base[1]),
              "plasmashell's GUI thread stalls no worse than with Plasma's image wallpaper on this busy machine "
              "(worst %.1f ms against %.1f, 99th percentile %.1f against %.1f)"
              % (ours_stalls[0], base[0], ours_stalls[1], base[1]))

    shell_cpu(shell.pid, "with our wallpaper drawing, after the minute of changes")

    # Back to Plasma's image wallpaper: everything of ours leaves plasmashell.
    print("      plasmashell with our wallpaper: %d threads, %.1f MB resident" % threads_ours, flush=True)
    evaluate('desktops().forEach(function (d) { d.wallpaperPlugin = "org.kde.image"; d.reloadConfig(); });')
    time.sleep(35)
    after = shell_resources(shell.pid)
    names = thread_names(shell.pid)
    print("      plasmashell back on Plasma's image wallpaper: %d threads, %.1f MB resident; threads more or fewer "
          "than before: %s" % (after + ({n: names.get(n, 0) - before_names.get(n, 0) for n in set(names) | set(before_names)
                                         if names.get(n, 0) != before_names.get(n, 0)},)), flush=True)
    back = shot("11-back-to-image")
    check(changed(back, default, MIDDLE) < 3, "Plasma's image wallpaper shows again (%.1f from the first picture)"
          % changed(back, default, MIDDLE))
    check(after[0] <= before[0] * 1.1, "plasmashell's threads are back (%d, %d before our wallpaper was chosen)"
          % (after[0], before[0]))
    check(after[1] <= before[1] * 1.1, "plasmashell's memory is back (%.1f MB, %.1f MB before our wallpaper was "
          "chosen)" % (after[1], before[1]))
    held = wallpaper_lines()
    evaluate('desktops().forEach(function (d) { d.wallpaperPlugin = "com.glimfen.desktop"; '
             'd.currentConfigGroup = ["Wallpaper", "com.glimfen.desktop", "General"]; d.reloadConfig(); });')
    again = wait(lambda: [l for l in wallpaper_lines()[len(held):] if " running," in l], 60)
    check(bool(again), "chosen again, it draws again (%s)" % wallpaper_lines()[len(held):])

    plasma_dialog()

    # A shader that does not compile: plasmashell goes on, the picture is still and dark, one line.
    shell.terminate()
    shell.wait(30)
    wait(lambda: not has_name("org.kde.plasmashell"), 30)
    broken = os.path.join(OUT, "Shaders-broken.glsl")
    with open("/usr/share/glimfen-desktop/shaders/Shaders.glsl") as src, open(broken, "w") as dst:
        dst.write(src.read() + "\nthis is not GLSL;\n")
    shell = start_plasmashell("plasmashell-broken-shader", GLIMFEN_SHADERS=broken)
    time.sleep(5)
    g1 = shot("09-broken-shader")
    time.sleep(1)
    g2 = shot("10-broken-shader-a-second-later")
    check(shell.poll() is None, "plasmashell keeps running with the broken shader")
    plain = max(ImageStat.Stat(g1.crop(MIDDLE)).stddev)
    check(plain < 1 and mean(g1, MIDDLE) > 3, "the picture is Plasma's plain colour, not black (mean %.1f, "
          "spread %.2f)" % (mean(g1, MIDDLE), plain))
    check(changed(g1, g2, MIDDLE) == 0, "the picture is still")
    lines = wallpaper_lines("plasmashell-broken-shader")
    check(len(lines) == 1, "one log line: %s" % lines)


try:
    after_removal() if sys.argv[2:3] == ["--after-removal"] else main()
except Exception as e:  # a failed step is reported with what was done so far
    check(False, "the run stopped: %r" % e)
finally:
    for p in reversed(procs):
        gt.end(p)
gt.exit_with_expectations()
