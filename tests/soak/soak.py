#!/usr/bin/python3
"""A long random walk against the real glimfen-desktop in a private X session (Xvfb,
openbox, private buses: started by tests/x_session.sh), with logind, power-profiles-daemon
and a screen-saver service from python3-dbusmock.

    soak.py GLIMFEN_DESKTOP COVER_WINDOW [--render GLIMFEN_RENDER] [--minutes M] [--cycles N] [--seed S]

Every step changes one thing (a monitor added, removed or resized; suspend or resume; the
screen saver; the X server's own screen saver; the session; the power profile; a
fullscreen or maximised window mapped, minimised or closed; a setting written with
`glimfen-desktop defaults write`; the panel or the editor opened or closed). Once the
program has settled after a step, it must hold one desktop-type window per monitor, each
on its monitor; be alive; have logged no X error about its own windows; and draw on
exactly the screens that nothing pauses. RSS, descriptors, threads and the program's X
resources are sampled throughout and must stay flat (RSS compared among samples taken
with the same views' windows made: a closed panel or editor is released half a minute
later, and RSS moves with it).

The walk runs for M minutes and at least N monitor add/remove cycles. It is decided by the
seed alone (and the styles the build offers, which GLIMFEN_RENDER lists; by default the
one beside the program, installed or in the build tree): a failing run replays from the
seed it printed.
"""

import argparse
import os
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import glimfen_test as gt
from glimfen_test import desktop_windows

SCREEN_W, SCREEN_H = 1920, 1080
SLOT = SCREEN_W // 3           # A, B and C each own a third of the screen, never overlapping
BASE = ("A", "B")              # always there: the two screens of the run
SETTLE = 30.0                  # generous bound on every wait for the program to settle
RELEASE = 30.0                 # a closed panel or editor is released this long after closing
STYLES = []                    # the styles a user can pick, read from glimfen-render in main()
PALETTES = ["own", "ember", "dusk", "tide", "forest"]
PANEL = "^Glimfen Desktop$"
EDITOR = "^Edge Strips$"

LOGIND = "org.freedesktop.login1"
PPD = "net.hadess.PowerProfiles"
MOCK = "org.freedesktop.DBus.Mock"


class SoakFailure(Exception):
    pass


def say(message):
    print(message, flush=True)


def wait_until(condition, timeout=SETTLE, step=0.1):
    return gt.wait_until(condition, timeout, step)


def run(*args):
    r = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise SoakFailure(f"{' '.join(args)} exited {r.returncode}: {r.stderr.strip()}")
    return r.stdout


def windows_named(pid, name):
    """Visible windows of the process with this title."""
    return gt.windows(name, pid=pid)


class Program(gt.Desktop):
    """glimfen-desktop with its log, core dumps on, in a folder of its own (a core lands there)."""

    def __init__(self, path, folder):
        self.path = path
        self.folder = folder

        def core_dumps_on():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        # Every change of a screen's state is logged too: a failure's log tail says what
        # the program thought of each screen.
        super().__init__(path, env={"XDG_SESSION_ID": "c7", "QT_LOGGING_RULES":
                                    "glimfen.desktop.frames.debug=true;glimfen.desktop.state.debug=true"}, style=None, log_path=os.path.join(folder, "desktop.log"),
                         cwd=folder, preexec_fn=core_dumps_on)
        self.read_at = 0
        self.frame_counts = {}
        self.x_errors = []
        self.released = {"panel": 0, "editor": 0}   # "the panel's window was released" lines

    def poll_log(self):
        """Reads what the log gained: frames per screen, X error lines, the views' releases."""
        with open(self.log_path, errors="replace") as f:
            f.seek(self.read_at)
            chunk = f.read()
        cut = chunk.rfind("\n") + 1
        self.read_at += len(chunk[:cut].encode())
        for line in chunk[:cut].splitlines():
            m = re.search(r"frame (\S+) \d+", line)
            if m:
                self.frame_counts[m.group(1)] = self.frame_counts.get(m.group(1), 0) + 1
            elif re.search(r"XCB error|X Error|BadWindow|BadDrawable|BadMatch|BadAlloc", line):
                self.x_errors.append(line.strip())
            else:
                m = re.search(r"the (panel|editor)'s window was released", line)
                if m:
                    self.released[m.group(1)] += 1
        return dict(self.frame_counts)

    def tail(self, lines=40):
        """The log's last lines, without the frame lines."""
        with open(self.log_path, errors="replace") as f:
            return "".join([l for l in f if "glimfen.desktop.frames" not in l][-lines:])

    def backtrace(self):
        """The backtrace of a crashed program from its core file, by gdb in batch mode."""
        cores = [os.path.join(self.folder, n) for n in os.listdir(self.folder) if n.startswith("core")]
        if not cores:
            with open("/proc/sys/kernel/core_pattern") as f:
                pattern = f.read().strip()
            return f"(no core file in the program's folder; kernel.core_pattern is {pattern!r})"
        r = subprocess.run(["gdb", "-batch", "-nx", "-ex", "info signal", "-ex", "bt",
                            "-ex", "thread apply all bt 12", self.path, cores[0]],
                           capture_output=True, text=True, timeout=180)
        return r.stdout + r.stderr

    def live_backtrace(self):
        """Where the running program's threads are, by gdb attached in batch mode."""
        r = subprocess.run(["gdb", "-batch", "-nx", "-p", str(self.pid), "-ex", "thread apply all bt 10"],
                           capture_output=True, text=True, timeout=180)
        return "\n".join(l for l in r.stdout.splitlines() if l.startswith(("#", "Thread")))

    def stop(self):
        """SIGTERM, or SIGKILL after 15 s: the walk's own checks say what went wrong."""
        if self.alive():
            self.terminate()
            self.wait_exit(15)
        self.log.close()


def resources(pid):
    """RSS (KiB), open descriptors and threads of the process."""
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return {
        "rss": int(status["VmRSS"].split()[0]),
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
        "threads": int(status["Threads"].split()[0]),
    }


X_KINDS = ("windows", "GCs", "fonts", "pixmaps", "pictures", "glyphsets", "colormaps", "passive grabs",
           "cursors")


def x_clients():
    """xrestop's view of the X clients: pid -> {kind: count, "res_base": int}."""
    out = subprocess.run(["xrestop", "-b", "-m", "1"], capture_output=True, text=True).stdout
    clients = {}
    for m in re.finditer(r"^\d+ - .*\( PID:\s*(\S+)\s*\):\n((?:\s+\S.*\n?)+)", out, re.M):
        fields = dict(re.findall(r"^\s+([A-Za-z_ ]+?)\s*:\s*~?(\S+)", m.group(2), re.M))
        entry = {k: int(fields.get(k, 0)) for k in X_KINDS + ("unknowns",)}
        entry["res_base"] = int(fields.get("res_base", "0"), 16)
        clients[m.group(1)] = entry
    return clients


def x_resources(pid):
    """The program's X resources, summed over the kinds xrestop names (windows, pixmaps,
    GCs, ...); None when it does not list the client. The ones it cannot name ("unknowns":
    the GL driver's sync and present objects) come and go with the frames, and are left out."""
    c = x_clients().get(str(pid))
    return sum(c[k] for k in X_KINDS) if c else None


class Soak:
    def __init__(self, program, cover, seed, minutes, cycles, folder):
        self.program_path = program
        self.cover_path = cover
        self.seed = seed
        self.rng = random.Random(seed)
        self.deadline = time.monotonic() + minutes * 60
        self.min_cycles = cycles
        self.folder = folder
        self.step = 0
        self.counts = {}
        # The session as the walk has set it.
        self.monitors = {}          # name -> (x, y, w, h)
        self.asleep = False         # logind PrepareForSleep(true) without the wake
        self.saver = False
        # The X server's screen saver (forced on with xset; x_session.sh starts the server
        # without a timeout). Any key the walk types ends it, as a person's would.
        self.x_saver = False
        self.inactive = False
        self.power_saver = False
        self.paused = False
        self.covers = {}            # kind -> {"proc", "wid", "monitor", "minimised"}
        self.panel = False
        self.editor = False
        # Each view's window made (opened since its last release): the log's release lines
        # counted when it was last opened.
        self.views = {"panel": None, "editor": None}
        self.samples = []           # (seconds since start, names of monitors, resources)
                                    # resources["views"]: the views whose windows are made
        self.warm = None            # resources after the warm-up, with the base monitors
        self.mocks = []

    # --- the session's services ---------------------------------------------------

    def start_services(self):
        import dbus
        for template, system, name in (("logind", True, LOGIND), ("power_profiles_daemon", True, PPD),
                                       ("gnome_screensaver", False, "org.gnome.ScreenSaver")):
            self.mocks.append(gt.start_mock(template, system))
            gt.wait_for_name(name, system)
        self.login = gt.bus(True).get_object(LOGIND, "/org/freedesktop/login1")
        self.session_path = self.login.AddSession("c7", "seat0", dbus.UInt32(os.getuid()), "tester", True,
                                                  dbus_interface=MOCK)
        self.screensaver = gt.bus(False).get_object("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver")

    def stop_services(self):
        for m in self.mocks:
            m.terminate()
            m.wait()

    # --- what the program must show -------------------------------------------------

    def cover_monitor(self, c):
        """The monitor a covering window is on now: the window manager moves fullscreen
        and maximised windows when monitors come and go, so where it was put is not enough."""
        r = gt.window_rect(c["wid"])
        if r is not None:
            cx, cy = r[0] + r[2] / 2, r[1] + r[3] / 2
            for name, (x, y, w, h) in self.monitors.items():
                if x <= cx < x + w and y <= cy < y + h:
                    return name
        return c["monitor"]

    def covered(self):
        return {self.cover_monitor(c) for c in self.covers.values() if not c["minimised"]}

    def expected_running(self):
        if (self.asleep or self.saver or self.x_saver or self.inactive or self.power_saver
                or self.paused):
            return set()
        return set(self.monitors) - self.covered()

    def why_still(self):
        reasons = [n for n, on in (("asleep", self.asleep), ("screen saver", self.saver),
                                   ("X server's screen saver", self.x_saver),
                                   ("session inactive", self.inactive), ("power-saver", self.power_saver),
                                   ("paused", self.paused)) if on]
        covered = sorted(self.covered())
        if covered:
            reasons.append("covered " + ",".join(covered))
        return ", ".join(reasons) or "nothing"

    def fail(self, what):
        raise SoakFailure(what)

    def check_alive(self):
        if not self.p.alive():
            rc = self.p.proc.returncode
            how = f"killed by signal {-rc}" if rc < 0 else f"exited with {rc}"
            self.fail(f"the program {how}\n--- its log, last lines ---\n{self.p.tail()}"
                      f"--- backtrace ---\n{self.p.backtrace()}")

    def check_x_errors(self):
        if not self.p.x_errors:
            return
        # The server hands each client one range of ids: ours is the one xrestop names.
        mine = x_clients().get(str(self.p.pid), {}).get("res_base")
        bad = []
        for line in self.p.x_errors:
            m = re.search(r"resource id: (\d+)", line)
            if m is None or mine is None or int(m.group(1)) & ~0x1FFFFF == mine:
                bad.append(line)
            else:
                say(f"  note: an X error about another client's resource: {line}")
        self.p.x_errors = []
        if bad:
            self.fail("X errors about our windows in the program's log:\n  " + "\n  ".join(bad))

    def check_windows(self):
        want = sorted(self.monitors.values())
        got = wait_until(lambda: (lambda w: w if w == want else None)(desktop_windows()))
        if got is None:
            got = desktop_windows()
            self.fail(f"{len(got)} desktop-type windows for {len(want)} monitors "
                      f"(windows {got}, monitors {sorted(self.monitors.items())}, "
                      f"xrandr says {sorted(gt.monitors().items())})")

    def check_running(self):
        """Waits until the drawing settles on exactly the expected screens: two windows in
        a row in which every screen that should run drew and no other did. A window lasts at
        least 0.3 s (three frames at the walk's 10 fps) and until each running screen drew
        (a loaded machine draws slowly), at most ten seconds."""
        want = self.expected_running()
        end = time.monotonic() + SETTLE
        streak = 0
        before = self.p.poll_log()
        drew = set()
        while time.monotonic() < end:
            start = time.monotonic()
            while True:
                time.sleep(0.15)
                self.check_alive()
                after = self.p.poll_log()
                drew = {n for n, c in after.items() if c > before.get(n, 0)}
                waited = time.monotonic() - start
                if waited >= 0.3 and (want <= drew or drew - want or waited >= 10):
                    break
            before = after
            streak = streak + 1 if drew == want else 0
            if streak == 2:
                return
        self.fail(f"screens drawing: {sorted(drew)}, expected {sorted(want)} "
                  f"(monitors {sorted(self.monitors)}; still because of: {self.why_still()})\n"
                  f"{self.layout()}"
                  f"--- its log, last lines ---\n{self.p.tail(15)}"
                  f"--- where its threads are ---\n{self.p.live_backtrace()}")

    def layout(self):
        """Where things are, for a failure message: monitors, our windows, the covers."""
        lines = [f"xrandr monitors: {sorted(gt.monitors().items())}",
                 f"desktop windows: {desktop_windows()}"]
        for kind, c in sorted(self.covers.items()):
            state = re.search(r"Map State:\s+(\w+)", gt.run("xwininfo", "-id", c["wid"], check_rc=False))
            lines.append(f"{kind} window {c['wid']}, put on {c['monitor']}, now on {self.cover_monitor(c)}: "
                         f"{gt.window_rect(c['wid'])}, {state.group(1) if state else '?'}, "
                         f"minimised {c['minimised']}")
        return "\n".join(lines) + "\n"

    def check(self):
        t = time.monotonic()
        self.check_alive()
        self.check_windows()
        t1 = time.monotonic()
        self.check_running()
        t2 = time.monotonic()
        self.check_x_errors()
        self.sample()
        say(f"  settled: windows {t1 - t:.1f} s, drawing {t2 - t1:.1f} s, resources {time.monotonic() - t2:.1f} s")

    # --- resources ------------------------------------------------------------------

    def sample(self):
        r = resources(self.p.pid)
        r["views"] = self.views_made()
        if self.step % 5 == 0 or self.at_base():
            r["x"] = x_resources(self.p.pid)
        self.samples.append((time.monotonic() - self.t0, tuple(sorted(self.monitors)), r))
        if self.warm and self.at_base():
            self.check_back_to_warm()

    def at_base(self):
        """The warm-up's monitor set, with the panel and the editor closed (each is a window
        with its own resources while open)."""
        return tuple(sorted(self.monitors)) == BASE and not self.panel and not self.editor

    def check_back_to_warm(self):
        """With the warm-up's monitor set, descriptors, threads and X resources are back to
        their warm-up values or below (the panel's and the editor's helper threads and
        descriptors wind down a while after they close), waiting a while for that."""
        def now():
            r = resources(self.p.pid)
            r["x"] = x_resources(self.p.pid)
            return {k: r[k] for k in ("fds", "threads", "x")}

        def back(r):
            return r if r["x"] is not None and all(r[k] <= self.warm[k] for k in r) else None
        got = wait_until(lambda: back(now()), 45, 1.0)
        if got is None:
            self.fail(f"with monitors {BASE} again, resources are {now()}, after the warm-up {self.warm}")

    # --- steps ----------------------------------------------------------------------

    def count(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1

    def set_monitor(self, name, x, y, w, h):
        output = "screen" if name == "A" else "none"
        mm_w, mm_h = round(w * 0.2646), round(h * 0.2646)
        run("xrandr", "--setmonitor", name, f"{w}/{mm_w}x{h}/{mm_h}+{x}+{y}", output)
        self.monitors[name] = (x, y, w, h)

    def close_covers_on(self, name):
        for kind, c in list(self.covers.items()):
            if name in (c["monitor"], self.cover_monitor(c)):
                self.cover_close(kind)

    def monitor_add(self):
        w, h = self.rng.choice([(SLOT, SCREEN_H), (SLOT, 720), (480, 600)])
        self.set_monitor("C", 2 * SLOT, 0, w, h)
        self.count("monitor add/remove cycles")
        return "add monitor C"

    def monitor_remove(self):
        self.close_covers_on("C")
        run("xrandr", "--delmonitor", "C")
        del self.monitors["C"]
        return "remove monitor C"

    def monitor_resize(self):
        """RandR will not redefine a monitor in place (BadValue): the monitor is taken away
        and set again at its new size at once, as a replugged screen with another mode."""
        name = self.rng.choice(sorted(self.monitors))
        self.close_covers_on(name)
        x = {"A": 0, "B": SLOT, "C": 2 * SLOT}[name]
        w = self.rng.choice([SLOT, 560, 480])
        h = self.rng.choice([SCREEN_H, 900, 720])
        run("xrandr", "--delmonitor", name)
        self.set_monitor(name, x, 0, w, h)
        self.count("monitor resizes")
        return f"resize monitor {name} to {w}x{h}"

    def sleep_toggle(self):
        self.asleep = not self.asleep
        self.login.EmitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b", [self.asleep],
                              dbus_interface=MOCK)
        if not self.asleep:
            self.count("suspend/resume cycles")
        return "suspend" if self.asleep else "resume"

    def x_saver_toggle(self):
        self.x_saver = not self.x_saver
        run("xset", "s", "activate" if self.x_saver else "reset")
        if not self.x_saver:
            self.count("X screen saver cycles")
        return "X server's screen saver " + ("on" if self.x_saver else "off")

    def saver_toggle(self):
        self.saver = not self.saver
        self.screensaver.SetActive(self.saver, dbus_interface="org.gnome.ScreenSaver")
        if not self.saver:
            self.count("screen saver cycles")
        return "screen saver " + ("active" if self.saver else "inactive")

    def session_toggle(self):
        self.inactive = not self.inactive
        gt.set_property(True, LOGIND, self.session_path, "org.freedesktop.login1.Session", "Active",
                        not self.inactive)
        if not self.inactive:
            self.count("session inactive/active cycles")
        return "session " + ("inactive" if self.inactive else "active")

    def power_toggle(self):
        self.power_saver = not self.power_saver
        gt.set_property(True, PPD, "/net/hadess/PowerProfiles", PPD, "ActiveProfile",
                        "power-saver" if self.power_saver else "balanced")
        if not self.power_saver:
            self.count("power-saver cycles")
        return "power-saver " + ("on" if self.power_saver else "off")

    def cover_map(self, kind):
        name = self.rng.choice(sorted(self.monitors))
        proc = subprocess.Popen([self.cover_path, name, kind], stdout=subprocess.PIPE, text=True)
        wid = proc.stdout.readline().strip()
        if not wid:
            self.fail(f"the {kind} test window did not open on {name}")
        self.covers[kind] = {"proc": proc, "wid": wid, "monitor": name, "minimised": False}
        # Mapped when openbox has placed it over its monitor.
        wait_until(lambda: gt.run("xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                                  check_rc=False).strip(), 10)
        self.count(f"{kind} windows mapped")
        return f"map a {kind} window on {name}"

    def cover_minimise(self, kind):
        c = self.covers[kind]
        if c["minimised"]:
            run("xdotool", "windowactivate", "--sync", c["wid"])
            c["minimised"] = False
            return f"restore the {kind} window"
        run("xdotool", "windowminimize", "--sync", c["wid"])
        c["minimised"] = True
        self.count(f"{kind} windows minimised")
        return f"minimise the {kind} window"

    def cover_close(self, kind):
        c = self.covers.pop(kind)
        c["proc"].terminate()
        c["proc"].wait()
        self.count(f"{kind} windows closed")
        return f"close the {kind} window"

    def write_setting(self):
        what = self.rng.choice(["style", "palette", "amount", "strips", "pause"])
        if what == "style":
            args = ["style", self.rng.choice(STYLES)]
        elif what == "palette":
            args = ["palette." + self.rng.choice(STYLES), self.rng.choice(PALETTES)]
        elif what == "amount":
            args = ["density", "-float", str(self.rng.choice([0.1, 0.35, 0.7, 1.0]))]
        elif what == "strips":
            edges = ",".join(f'"{e}":{{"on":{str(self.rng.random() < 0.5).lower()},'
                             f'"width":{self.rng.randrange(20, 300)},"fade":{self.rng.randrange(0, 120)},'
                             f'"darkness":{self.rng.choice([0.5, 1])}}}'
                             for e in ("left", "right", "top", "bottom"))
            args = ["strips." + self.rng.choice(sorted(self.monitors)), "-json", "{" + edges + "}"]
        else:
            self.paused = not self.paused
            args = ["paused", "-bool", str(self.paused).lower()]
        run(self.program_path, "defaults", "write", *args)
        self.count(f"settings written ({what})")
        return "defaults write " + " ".join(a if len(a) < 40 else a[:37] + "..." for a in args)

    def panel_toggle(self):
        if not self.panel:
            run(self.program_path, "--panel")
            if not wait_until(lambda: windows_named(self.p.pid, PANEL), 15):
                self.fail("--panel did not open the panel")
            self.view_opened("panel")
            self.panel = True
            self.count("panel opened/closed")
            return "open the panel"
        # A window mapped since may have taken the focus and the panel hidden itself: then
        # no key is typed, and the X server's saver (a key ends it) goes on.
        if type_into(windows_named(self.p.pid, PANEL), "Escape"):
            self.x_saver = False
        if not wait_until(lambda: not windows_named(self.p.pid, PANEL), 15):
            self.fail("Esc did not close the panel")
        self.panel = False
        return "close the panel"

    def editor_toggle(self):
        if not self.editor:
            run(self.program_path, "--strips")
            if not wait_until(lambda: windows_named(self.p.pid, EDITOR), 15):
                self.fail("--strips did not open the editor")
            self.view_opened("editor")
            self.editor = True
            self.count("editor opened/closed")
            return "open the editor"
        # As the window manager's close button does: _NET_CLOSE_WINDOW.
        for wid in windows_named(self.p.pid, EDITOR):
            run("wmctrl", "-i", "-c", wid)
        if not wait_until(lambda: not windows_named(self.p.pid, EDITOR), 15):
            self.fail("closing the editor's window did not hide it")
        self.editor = False
        return "close the editor"

    def choose(self):
        """The next step, from the seeded generator only."""
        options = []
        if "C" in self.monitors:
            options += [(40, self.monitor_remove)]
        else:
            options += [(40, self.monitor_add)]
        options += [(2, self.monitor_resize), (1, self.sleep_toggle), (1, self.saver_toggle),
                    (1, self.x_saver_toggle), (1, self.session_toggle), (1, self.power_toggle),
                    (3, self.write_setting), (1, self.panel_toggle), (1, self.editor_toggle)]
        for kind in ("fullscreen", "maximized"):
            if kind in self.covers:
                options += [(1, lambda k=kind: self.cover_minimise(k)), (1, lambda k=kind: self.cover_close(k))]
            else:
                options += [(1, lambda k=kind: self.cover_map(k))]
        total = sum(w for w, _ in options)
        pick = self.rng.uniform(0, total)
        for w, f in options:
            pick -= w
            if pick <= 0:
                return f
        return options[-1][1]

    def do(self, action):
        self.step += 1
        what = "?"
        try:
            what = action()
            say(f"step {self.step} at {time.monotonic() - self.t0:.0f} s: {what}")
            self.check()
        except SoakFailure as e:
            try:
                self.check_alive()  # a crash says so, with its backtrace, whatever noticed it
            except SoakFailure as crash:
                e = crash
            raise SoakFailure(f"after step {self.step} ({what}): {e}") from None

    # --- the run ----------------------------------------------------------------------

    def unwind(self):
        """Back to the warm-up's state: base monitors, nothing pausing, nothing open."""
        for kind in list(self.covers):
            self.do(lambda k=kind: self.cover_close(k))
        for flag, action in (("asleep", self.sleep_toggle), ("saver", self.saver_toggle),
                             ("x_saver", self.x_saver_toggle), ("inactive", self.session_toggle),
                             ("power_saver", self.power_toggle), ("panel", self.panel_toggle),
                             ("editor", self.editor_toggle)):
            if getattr(self, flag):
                self.do(action)
        if "C" in self.monitors:
            self.do(self.monitor_remove)
        if self.paused:
            self.paused = False
            self.do(lambda: (run(self.program_path, "defaults", "write", "paused", "-bool", "false"),
                             "defaults write paused -bool false")[1])

    def run(self):
        self.start_services()
        run(self.program_path, "defaults", "write", "fps", "-int", "10")
        run(self.program_path, "defaults", "write", "style", "snow")
        self.set_monitor("A", 0, 0, SLOT, SCREEN_H)
        self.set_monitor("B", SLOT, 0, SLOT, SCREEN_H)
        self.p = Program(self.program_path, self.folder)
        self.t0 = time.monotonic()
        try:
            self.check()
            # Warm-up: every kind of thing once, so that lazily made things exist.
            for action in (self.monitor_add, self.monitor_remove, self.panel_toggle, self.panel_toggle,
                           self.editor_toggle, self.editor_toggle, lambda: self.cover_map("fullscreen"),
                           lambda: self.cover_close("fullscreen"), self.sleep_toggle, self.sleep_toggle,
                           self.saver_toggle, self.saver_toggle, self.x_saver_toggle, self.x_saver_toggle,
                           self.session_toggle, self.session_toggle,
                           self.power_toggle, self.power_toggle):
                self.do(action)
            time.sleep(2)
            r = resources(self.p.pid)
            r["x"] = x_resources(self.p.pid)
            self.warm = {k: r[k] for k in ("fds", "threads", "x")}
            say(f"warm-up done: RSS {r['rss']} KiB, {self.warm['fds']} descriptors, "
                f"{self.warm['threads']} threads, {self.warm['x']} X resources")

            while time.monotonic() < self.deadline or \
                    self.counts.get("monitor add/remove cycles", 0) < self.min_cycles:
                self.do(self.choose())
            self.unwind()
            self.check_back_to_warm()
            self.check_trend()
            self.check_idle()
        finally:
            for kind in list(self.covers):
                self.covers.pop(kind)["proc"].terminate()
            self.report()
            self.p.stop()
            self.stop_services()

    def view_opened(self, view):
        self.p.poll_log()
        self.views[view] = self.p.released[view]

    def views_made(self):
        """The views whose windows exist now (opened since the program last released them),
        from the program's log: "panel+editor", "panel", "editor" or "none"."""
        self.p.poll_log()
        made = [v for v, seen in self.views.items() if seen is not None and self.p.released[v] == seen]
        return "+".join(made) or "none"

    def views_to_release(self):
        """The views whose windows are made but not shown (closed, or hidden when another
        window took the focus): the program releases each half a minute after it hid."""
        shown = {"panel": windows_named(self.p.pid, PANEL), "editor": windows_named(self.p.pid, EDITOR)}
        return [v for v in self.views_made().split("+") if v in shown and not shown[v]]

    def check_trend(self):
        """The RSS of the last quarter against the second, like with like: the samples taken
        with the same views' windows made (each with its QML engine: tens of MB) together."""
        for made in sorted({s[2]["views"] for s in self.samples}):
            name = f"views made: {made}"
            rss = [s[2]["rss"] for s in self.samples if s[2]["views"] == made]
            q = len(rss) // 4
            if q < 2:
                say(f"median RSS, {name}: too few samples ({len(rss)})")
                continue
            second, last = statistics.median(rss[q:2 * q]), statistics.median(rss[3 * q:])
            say(f"median RSS, {name}: second quarter {second:.0f} KiB, last quarter {last:.0f} KiB")
            if last > second * 1.10:
                self.fail(f"RSS grows ({name}): the last quarter's median {last:.0f} KiB is more than "
                          f"10 % above the second quarter's {second:.0f} KiB")

    def check_idle(self):
        """Everything paused: no timer, mouse feed or poll left running."""
        self.paused = True
        run(self.program_path, "defaults", "write", "paused", "-bool", "true")
        self.check_running()
        # A panel or an editor closed lately is released once, half a minute after it
        # closed: work that ends, not a timer left running. It is let happen first.
        if not wait_until(lambda: not self.views_to_release(), RELEASE + SETTLE, step=1.0):
            self.fail(f"closed views not released: {', '.join(self.views_to_release())}")
        time.sleep(1)
        cpu0 = gt.cpu_seconds(self.p.pid)
        time.sleep(10)
        used = (gt.cpu_seconds(self.p.pid) - cpu0) * 1000
        say(f"CPU time while everything was paused: {used:.0f} ms over 10 s")
        # Clock ticks are 10 ms: one tick may fall in the window by chance.
        if used > 10:
            self.fail(f"CPU time grew by {used:.0f} ms in 10 s with everything paused")

    def report(self):
        say(f"seed {self.seed}: {self.step} steps in {time.monotonic() - self.t0:.0f} s")
        for kind in sorted(self.counts):
            say(f"  {kind}: {self.counts[kind]}")
        for t, names, r in self.samples[:: max(1, len(self.samples) // 20)] + self.samples[-1:]:
            say(f"  t={t:6.0f} s  monitors {','.join(names):6}  RSS {r['rss']:7d} KiB  fds {r['fds']:3d}  "
                f"threads {r['threads']:3d}  X resources {r.get('x')}  views made {r['views']}")


def type_into(wids, keys):
    """Focuses the window and types through XTEST, as a person would; False when there was
    no window to type into (nothing typed)."""
    if not wids:
        return False
    gt.run("xdotool", "windowactivate", "--sync", wids[0], check_rc=False)
    gt.run("xdotool", "windowfocus", "--sync", wids[0], check_rc=False)
    run("xdotool", "key", keys)
    return True


def render_beside(program):
    """glimfen-render next to glimfen-desktop: in the same bin/ when installed, in the
    build tree's src/tools/ beside src/app/."""
    folder = os.path.dirname(program)
    for candidate in (os.path.join(folder, "glimfen-render"), os.path.join(folder, "..", "tools", "glimfen-render")):
        if os.access(candidate, os.X_OK):
            return candidate
    gt.fail(f"no glimfen-render beside {program}: name one with --render")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("cover")
    ap.add_argument("--render", default=None)
    ap.add_argument("--minutes", type=float, default=float(os.environ.get("GLIMFEN_SOAK_MINUTES", 3)))
    ap.add_argument("--cycles", type=int, default=100)
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    global STYLES
    STYLES = gt.style_ids(a.render or render_beside(os.path.abspath(a.program)))
    seed = a.seed if a.seed is not None else random.SystemRandom().randrange(1 << 32)
    say(f"soak: seed {seed}, {a.minutes:g} minutes, at least {a.cycles} monitor cycles "
        f"(replay: scripts/soak --seed {seed} --minutes {a.minutes:g})")
    with tempfile.TemporaryDirectory(prefix="glimfen-soak.") as folder:
        soak = Soak(os.path.abspath(a.program), os.path.abspath(a.cover), seed, a.minutes, a.cycles, folder)
        try:
            soak.run()
        except SoakFailure as e:
            print(f"FAIL (seed {seed}; replay: scripts/soak --seed {seed} --minutes {a.minutes:g}): {e}",
                  file=sys.stderr, flush=True)
            # The program's whole log (every screen's state changes, and why it slept)
            # outlives the walk's folder.
            kept = os.path.join(tempfile.gettempdir(), f"glimfen-soak-{seed}.log")
            try:
                shutil.copyfile(os.path.join(folder, "desktop.log"), kept)
                print(f"the program's log: {kept}", file=sys.stderr, flush=True)
            except OSError as why:
                print(f"the program's log could not be kept: {why}", file=sys.stderr, flush=True)
            sys.exit(1)
    say("PASS")


if __name__ == "__main__":
    main()
