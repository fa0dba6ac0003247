#!/usr/bin/python3
"""End-to-end checks of glimfen-desktop under the desktop icons of real file managers, in a
private X session (Xvfb + openbox, tests/x_session.sh): each draws the icons in a desktop
window of its own, started before and after ours.

    icons_test.py SCENARIO GLIMFEN_DESKTOP

Scenarios:
  seethrough  nemo-desktop (a see-through window) with xcompmgr compositing: the icons show
              over our moving picture, in both start orders and after nemo-desktop restarts;
              without the compositor its window covers ours.
  gnome       GNOME Shell on X11 (gnome-shell --x11 in place of openbox) with its desktop
              icons extension (DING): the same, the extension switched off and on again.
  xfdesktop, pcmanfm, caja
              an opaque icon window with its own wallpaper: ours goes below it, stands still
              at no CPU cost while it is there, the panel's status names the program, and
              the picture comes back when it goes (both start orders).
  hostile     an opaque icon window whose WM_CLASS is markup naming an image on 127.0.0.1,
              with a line break: the panel's status and the log show it as text on one
              line, and hovering the status in the open panel fetches nothing.
"""

import http.server
import os
import re
import subprocess
import threading
import time

import glimfen_test as gt
from glimfen_test import check, fail, run, scratch, wait_until

PROGRAM = None
SIZE = (1280, 720)
# Where these file managers put the first icons: the top-left corner.
ICONS = (0, 0, 300, 250)
# The rest of the screen, away from the icons.
REST = (400, 150, 860, 550)
# Screenshots kept for a person to look at (GLIMFEN_TEST_SHOTS: a folder).
SHOTS = os.environ.get("GLIMFEN_TEST_SHOTS")

HOSTS = {
    "seethrough": ["nemo-desktop"],
    "xfdesktop": ["xfdesktop"],
    "pcmanfm": ["pcmanfm", "--desktop"],
    "caja": ["caja", "-n", "--force-desktop"],
}


# --- the icon programs --------------------------------------------------------------

class Home:
    """A home folder for the icon programs, with a few files on its desktop. nemo-desktop
    will not run as root: as root, they all run as the unprivileged test user."""

    def __init__(self):
        self.user = gt.test_user()
        base = os.path.join(scratch(), "icons")
        self.path = os.path.join(base, "home")
        for sub in ("Desktop", ".config", "run"):
            os.makedirs(os.path.join(self.path, sub), exist_ok=True)
        os.chmod(os.path.join(self.path, "run"), 0o700)
        # nemo-desktop leaves the desktop alone where another program's desktop window is
        # there first, unless told to ignore it: what a Cinnamon user sets for ours.
        keyfile = os.path.join(self.path, ".config", "glib-2.0", "settings", "keyfile")
        os.makedirs(os.path.dirname(keyfile), exist_ok=True)
        with open(keyfile, "w") as f:
            f.write("[org/nemo/desktop]\nignored-desktop-handlers=['conky', 'glimfen-desktop']\n")
        for name in ("notes.txt", "report.pdf"):
            with open(os.path.join(self.path, "Desktop", name), "w") as f:
                f.write("an icon on the desktop\n")
        for folder in (scratch(), base):
            os.chmod(folder, 0o755)
        gt.give(base, self.user)

    def start(self, args):
        """The program with a session bus of its own; nothing asks the accessibility bus,
        and settings come from a key file in the home folder."""
        env = {
            "HOME": self.path, "USER": self.user.pw_name, "LOGNAME": self.user.pw_name,
            "DISPLAY": os.environ["DISPLAY"], "PATH": "/usr/local/bin:/usr/bin:/bin",
            "XDG_CONFIG_HOME": os.path.join(self.path, ".config"),
            "XDG_RUNTIME_DIR": os.path.join(self.path, "run"),
            "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "keyfile",
        }
        as_user = ["runuser", "-u", self.user.pw_name, "--"] if os.getuid() == 0 else []
        return gt.Process(as_user + ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
                          ["dbus-run-session", "--", *args], name=os.path.basename(args[0]))


def descendants(pid):
    """Pids of every process below pid."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            found.append(c)
            todo.append(c)
    return found


def stop_host(host, program):
    """Ends the icon program itself (its bus goes with it) and waits for the whole of it."""
    for pid in descendants(host.pid):
        try:
            if os.path.basename(os.readlink(f"/proc/{pid}/exe")) == program:
                os.kill(pid, 15)
        except OSError:
            pass
    if host.wait_exit(15) is None:
        fail(f"{program} did not stop")


# --- the stacking order -------------------------------------------------------------

def stacking():
    """Managed windows, bottom to top, as (id, WM_CLASS text, desktop type)."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check_rc=False)
    found = []
    for wid in re.findall(r"0x[0-9a-f]+", out):
        props = run("xprop", "-id", wid, "WM_CLASS", "_NET_WM_WINDOW_TYPE", check_rc=False)
        found.append((int(wid, 16), props, "_NET_WM_WINDOW_TYPE_DESKTOP" in props))
    return found


def ours_below(program):
    """Our desktop window is under the program's, both there: the stacking, else None."""
    stack = stacking()
    ours = [i for i, (_, props, desktop) in enumerate(stack) if desktop and '"glimfen-desktop"' in props.lower()]
    theirs = [i for i, (_, props, desktop) in enumerate(stack) if desktop and f'"{program}"' in props.lower()]
    return stack if ours and theirs and max(ours) < min(theirs) else None


def start_host(home, name):
    """The icon program, once its desktop window is there."""
    args = HOSTS[name]
    program = os.path.basename(args[0])
    host = home.start(args)
    if not wait_until(lambda: any(f'"{program}"' in p.lower() and desk for _, p, desk in stacking()), 20):
        fail(f"{program} shows no desktop window: {host.text()}")
    return host


def check_below(program, when, d):
    check(wait_until(lambda: ours_below(program), 20) is not None,
          f"{when}: our window is below {program}'s: {[(hex(w), p.strip()) for w, p, _ in stacking()]}\n"
          + "\n".join(line for line in d.text().splitlines() if " frame " not in line)[-3000:])


# --- pictures -----------------------------------------------------------------------

def shot(name):
    out = os.path.join(scratch(), f"{name}.png")
    if not gt.screenshot("root", out):
        fail("no screenshot")
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        run("cp", out, os.path.join(SHOTS, f"{name}.png"))
    return out


def settled_shot(name, timeout=20):
    """A screenshot once the screen has stopped changing away from the icons (a program
    still drawing its desktop, an animation still running), else the last one."""
    last = [None]

    def settled():
        before, last[0] = last[0], shot(name)
        return before and differing(before, last[0], REST, 3) < 50
    wait_until(settled, timeout, step=0.5)
    return last[0]


def check_theirs_show(pictures, ours, when):
    """Their desktop shows, not ours: away from the icons two pictures a second apart are the
    same (ours moves), and most of it differs from a picture of ours alone. (Their own picture
    is no fixed reference: xfdesktop 4.20 shows black for a while before its backdrop.)"""
    a, b = pictures
    moved = differing(a, b, REST, 3)
    unlike = differing(a, ours, REST, 3)
    check(moved < 50 and unlike > REST[2] * REST[3] // 2,
          f"{when}: their desktop shows, not ours ({moved} px changed in a second, {unlike} px differ from ours)")


def crop(png, region, tag):
    x, y, w, h = region
    out = png[:-4] + f"-{tag}.png"
    run("convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out)
    return out


def differing(a, b, region, fuzz):
    """Pixels of the region that differ between two pictures by more than fuzz percent."""
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", f"{fuzz}%", crop(a, region, "a"), crop(b, region, "b"),
                        "null:"], capture_output=True, text=True)
    return int(float(r.stderr.split()[0]))


def frames(name):
    """Two screenshots a second apart."""
    first = shot(name + "-1")
    time.sleep(1)
    return first, shot(name + "-2")


def looks_like_ours(png, region=REST):
    """The snow style's dark blue night, not a file manager's wallpaper or the
    compositor's grey."""
    r, g, b = gt.mean_rgb(png, *region)
    return b > r and 15 <= b <= 80 and g >= 8


# --- the program under test -----------------------------------------------------------

STATUS = "glimfen.panel.status.debug=true"


def start_desktop():
    d = gt.Desktop(PROGRAM, env={"QT_LOGGING_RULES": f"glimfen.desktop.frames.debug=true;{STATUS}"})
    check(wait_until(lambda: len(gt.desktop_windows()) == 1), "our desktop window is there")
    return d


def status(d):
    """The panel's status text (its tooltip's lines, " | " between them), as the panel
    model has it once the panel opens."""
    def lines():
        return re.findall(r"^glimfen\.panel\.status: ?(.*)$", d.text(), re.M)
    before = len(lines())
    run(PROGRAM, "--panel")
    panel = wait_until(lambda: gt.windows("^Glimfen Desktop$"), 30)
    wait_until(lambda: len(lines()) > before, 3)
    if panel:  # closed again: it stands over the desktop the checks look at
        gt.key(panel[0], "Escape")
        check(wait_until(lambda: not gt.windows("^Glimfen Desktop$"), 30), "Esc closes the panel")
    found = lines()
    return found[-1] if found else ""


def check_covered(d, program, when):
    check(wait_until(lambda: gt.running_screens(d) == set(), 20), f"{when}: our screen stands still")
    # The first seconds after the pause (the icon program still starting, its windows still
    # changing, each change looked at) are not the still state measured here.
    time.sleep(3)
    cpu0 = gt.cpu_seconds(d.pid)
    time.sleep(10)
    used = (gt.cpu_seconds(d.pid) - cpu0) * 1000
    print(f"CPU time while {program}'s icons covered the screen: {used:.0f} ms over 10 s")
    check(used <= 100, f"{when}: no CPU spent while covered ({used:.0f} ms in 10 s)")
    text = wait_until(lambda: (lambda s: s if f"{program}'s icons cover the background" in s else None)(status(d)), 10)
    check(text is not None, f"{when}: the panel's status names {program}: {status(d)!r}")
    print("status:", text)


def check_running(d, when):
    check(wait_until(lambda: gt.running_screens(d) == {"screen"}, 20), f"{when}: our screen runs")


# --- scenarios ------------------------------------------------------------------------

def check_icons_over_picture(reference, name, when):
    """The icons show over our picture: their corner differs from the reference frames
    (ours without icons) far more than two frames of ours differ, and the rest of the screen
    is our moving picture."""
    r1, r2 = reference
    b1, b2 = frames(name)
    noise = differing(r1, r2, ICONS, 30)
    icons = differing(r1, b1, ICONS, 30)
    moving = differing(b1, b2, REST, 3)
    print(f"{when}: icon corner {icons} px differ from ours alone ({noise} between two frames of ours); "
          f"{moving} px of the rest changed in a second")
    # Measured: with the icons 3100..4200 px (least when ours started after them: a fresh
    # picture), two frames of ours alone a second apart about 950 px.
    check(icons > 2 * noise + 600, f"{when}: the icons show in the corner")
    check(moving >= 50, f"{when}: the rest of the screen moves")
    check(looks_like_ours(b1), f"{when}: the rest of the screen is our picture: {gt.mean_rgb(b1, *REST)}")


def scenario_seethrough():
    home = Home()
    compositor = gt.Process(["xcompmgr"], name="xcompmgr")
    host = d = None
    try:
        time.sleep(1)
        check(compositor.alive(), "xcompmgr composites the screen")
        # Ours first, alone: the reference frames.
        d = start_desktop()
        check_running(d, "alone")
        reference = frames("seethrough-alone")
        check(looks_like_ours(reference[0]), f"our picture shows: {gt.mean_rgb(reference[0], *REST)}")

        host = start_host(home, "seethrough")
        check_below("nemo-desktop", "nemo-desktop started after ours", d)
        check_running(d, "under see-through icons")
        check("nemo-desktop's desktop window" in d.text() and "see-through" in d.text(),
              "the log names the icon window and how it looks")
        check_icons_over_picture(reference, "seethrough-after", "started after ours")

        # File managers make their desktop window again (a monitor change, a restart).
        stop_host(host, "nemo-desktop")
        host = start_host(home, "seethrough")
        check_below("nemo-desktop", "nemo-desktop restarted", d)
        check_running(d, "under the restarted icons")
        check_icons_over_picture(reference, "seethrough-restart", "after a restart")

        # The other order: the icons are there before ours starts.
        check(d.stop() == 0, "SIGTERM stops the program cleanly")
        d = start_desktop()
        check_below("nemo-desktop", "ours started after nemo-desktop", d)
        check_running(d, "started under the icons")
        check_icons_over_picture(reference, "seethrough-before", "started before ours")

        # Without a compositor the see-through window is drawn opaque: covered, and the
        # status says what to turn on. A compositor starting again brings the picture back.
        compositor.stop()
        check(wait_until(lambda: gt.running_screens(d) == set(), 20), "no compositor: our screen stands still")
        text = wait_until(lambda: (lambda s: s if "compositing" in s else None)(status(d)), 10)
        check(text is not None and "nemo-desktop's icons cover the background" in text,
              f"the status names nemo-desktop and compositing: {status(d)!r}")
        shot("seethrough-nocompositor")
        compositor = gt.Process(["xcompmgr"], name="xcompmgr")
        check_running(d, "the compositor back")
        check_icons_over_picture(reference, "seethrough-again", "with the compositor back")
    finally:
        if d:
            d.stop()
        if host:
            stop_host(host, "nemo-desktop")
        compositor.stop()


DING = "ding@rastersoft.com"


def scenario_gnome():
    # GNOME Shell composites by itself; its desktop icons extension draws them in a
    # see-through window of a gjs process.
    home = Home()
    keyfile = os.path.join(home.path, ".config", "glib-2.0", "settings", "keyfile")
    with open(keyfile, "a") as f:
        f.write(f"[org/gnome/shell]\nenabled-extensions=['{DING}']\nwelcome-dialog-last-shown-version='999'\n")
    env = {"HOME": home.path, "XDG_CONFIG_HOME": os.path.join(home.path, ".config"), "GSETTINGS_BACKEND": "keyfile",
           "NO_AT_BRIDGE": "1", "XDG_SESSION_TYPE": "x11", "XDG_CURRENT_DESKTOP": "GNOME"}
    shell = gt.Process(["gnome-shell", "--x11", "--replace"], env=env, name="gnome-shell")
    d = None

    def extension(on):
        run("env", *[f"{k}={v}" for k, v in env.items()], "gnome-extensions", "enable" if on else "disable", DING)

    def icons_window():
        return any('"gjs"' in p.lower() and desk for _, p, desk in stacking())

    def icons_in_front(when, given_way_before):
        """GNOME Shell 43 lowers ours below the icons; later ones keep their desktop windows
        in an order of their own whatever they are asked, and ours gives way to the icons
        (taken off the screen, drawing nothing, GNOME's own desktop shows). Either way the
        icons stay in front. Whether ours went below."""
        check(wait_until(lambda: ours_below("gjs") or d.text().count("ours gives way") > given_way_before, 20),
              f"{when}: ours goes below GNOME's icons or gives way: {stacking()}\n{d.text()}")
        if d.text().count("ours gives way") == given_way_before:
            check_below("gjs", when, d)
            check_running(d, f"{when}: under GNOME's icons")
            return True
        check(wait_until(lambda: not gt.desktop_windows(), 10), f"{when}: our window is taken off the screen")
        check(wait_until(lambda: gt.running_screens(d) == set(), 10), f"{when}: and draws nothing")
        check(differing(theirs, shot("gnome-given-way"), REST, 3) < 50, f"{when}: GNOME's own desktop shows")
        return False

    try:
        if not wait_until(icons_window, 60):
            fail(f"GNOME Shell shows no desktop icons window: {shell.text()[-3000:]}")
        time.sleep(2)
        run("xdotool", "key", "Escape")  # out of the overview it starts in
        theirs = settled_shot("gnome-theirs")  # the overview's closing animation over

        d = start_desktop()
        below = icons_in_front("ours started after GNOME's icons", 0)
        if below:
            icons = frames("gnome-icons")
        else:
            text = wait_until(lambda: (lambda s: s if "GNOME's icons stay in front" in s else None)(status(d)), 10)
            check(text is not None, f"the panel's status says why: {status(d)!r}")

        extension(False)
        check(wait_until(lambda: not icons_window(), 20), "the extension switched off takes its window away")
        check_running(d, "without GNOME's icons")
        reference = frames("gnome-alone")
        check(looks_like_ours(reference[0]), f"our picture shows: {gt.mean_rgb(reference[0], *REST)}")
        if below:
            noise = differing(reference[0], reference[1], ICONS, 30)
            shown = differing(reference[0], icons[0], ICONS, 30)
            print(f"icon corner: {shown} px differ from ours alone ({noise} between two frames of ours)")
            check(shown > 3 * noise + 300, "started before ours: the icons show in the corner")
            check(differing(icons[0], icons[1], REST, 3) >= 50 and looks_like_ours(icons[0]),
                  "and the rest of the screen is our moving picture")

        extension(True)
        check(wait_until(icons_window, 30), "switched on again, the icons' window is back")
        if icons_in_front("GNOME's icons started after ours", d.text().count("ours gives way")):
            check_icons_over_picture(reference, "gnome-after", "GNOME's icons started after ours")
    finally:
        if d:
            d.stop()
        shell.stop()


def scenario_opaque(name):
    args = HOSTS[name]
    program = os.path.basename(args[0])
    home = Home()
    host = d = None
    try:
        # Theirs first.
        host = start_host(home, name)
        shot(f"{name}-alone")
        d = start_desktop()
        check_below(program, f"ours started after {program}", d)
        check_covered(d, program, f"under {program}'s icons")
        covered = frames(f"{name}-covered")

        stop_host(host, program)
        host = None
        check_running(d, f"{program} gone")
        back = shot(f"{name}-gone")
        check(looks_like_ours(back), f"the picture is back: {gt.mean_rgb(back, *REST)}")
        check_theirs_show(covered, back, f"{program}'s desktop showed, ours stayed under it")
        check(f"{program}'s icons" not in status(d), "the status no longer names it")

        # Theirs after ours: ours goes below it at once, and stands still again.
        host = start_host(home, name)
        check_below(program, f"{program} started after ours", d)
        check_covered(d, program, f"{program} started after ours")
        check_theirs_show(frames(f"{name}-after"), back, f"{program} started after ours")

        # Something raises ours over the icons: it goes back below them.
        asked = d.text().count("goes below")
        for wid in gt.xdotool_search("--class", "glimfen-desktop"):
            if "_NET_WM_WINDOW_TYPE_DESKTOP" in run("xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", check_rc=False):
                run("xdotool", "windowraise", wid)
        check(wait_until(lambda: d.text().count("goes below") > asked, 10), "ours raised over the icons is seen")
        check_below(program, "ours raised over the icons", d)
        check(wait_until(lambda: gt.running_screens(d) == set(), 20), "and it still stands still")
    finally:
        if d:
            d.stop()
        if host:
            stop_host(host, program)


def scenario_hostile():
    hits = []

    class Beacon(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            hits.append(self.path)
            self.send_response(404)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Beacon)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    markup = (f'<img src="http://127.0.0.1:{server.server_port}/wm-class-beacon.png">'
              '<b><font size=7>click\nhere</font></b>')
    # As the program names it: lower case, the line break a space, 64 characters at most.
    shown = markup.lower().replace("\n", " ")
    shown = shown[:63].rstrip() + "\u2026" if len(shown) > 64 else shown
    d = icons = None
    try:
        d = start_desktop()
        icons = gt.Process([os.environ["GLIMFEN_ICON_WINDOW"], "x", markup], name="icon_window")
        check_covered(d, shown, "under the hostile icon window")
        said = [line for line in d.text().splitlines() if "desktop window at" in line and "wm-class-beacon" in line]
        check(said and all(shown + "'s desktop window at" in line for line in said),
              f"the log names it as text, on one line: {said}")

        run(PROGRAM, "--panel")
        panel = wait_until(lambda: gt.windows("^Glimfen Desktop$"), 30)
        check(panel, "the panel opens")
        out = run("xdotool", "getwindowgeometry", "--shell", panel[0])
        g = {k: int(v) for k, v in (line.split("=", 1) for line in out.split()) if k in ("X", "Y", "WIDTH")}
        # The status pill is in the header row: the pointer goes along it, resting a little.
        for y in (14, 22, 30, 38):
            for x in range(10, g["WIDTH"] - 10, 12):
                run("xdotool", "mousemove", str(g["X"] + x), str(g["Y"] + y))
                time.sleep(0.03)
        time.sleep(2)
        check(not hits, f"hovering the status fetched nothing: {hits}")
        gt.key(panel[0], "Escape")
    finally:
        server.shutdown()
        if d:
            d.stop()
        if icons:
            icons.proc.kill()
            icons.wait()


SCENARIOS = {
    "hostile": scenario_hostile,
    "seethrough": scenario_seethrough,
    "gnome": scenario_gnome,
    "xfdesktop": lambda: scenario_opaque("xfdesktop"),
    "pcmanfm": lambda: scenario_opaque("pcmanfm"),
    "caja": lambda: scenario_opaque("caja"),
}

if __name__ == "__main__":
    scenario, PROGRAM = gt.arguments(__doc__, 2, SCENARIOS)
    SCENARIOS[scenario]()
    print("PASS")
