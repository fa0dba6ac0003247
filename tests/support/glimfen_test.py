"""What the end-to-end tests share: checks and waiting, the programs under test as processes
with their logs, python3-dbusmock services on the private buses, X queries (monitors, our
desktop windows, windows by title, pictures of the screen) and telling a style by its
colours.

The session shells (tests/x_session.sh, tests/wayland_session.sh) put this folder on
PYTHONPATH, and so do the tests that run without a session; a test imports it by name:

    import glimfen_test as gt
"""

import atexit
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

# --- checks and waiting -------------------------------------------------------------


def _print_tails_on_exception(kind, value, trace):
    sys.__excepthook__(kind, value, trace)
    for process in Process.started:
        process.print_tail()


sys.excepthook = _print_tails_on_exception


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    for process in Process.started:
        process.print_tail()
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


_unmet = []


def expect(condition, message):
    """check() for a run that goes on after a failure, to look at every step (each with its
    screenshot): the failure is printed and counted, and the run ends with
    exit_with_expectations()."""
    if condition:
        print("ok: " + message, flush=True)
    else:
        print("FAIL: " + message, file=sys.stderr, flush=True)
        _unmet.append(message)
    return condition


def exit_with_expectations():
    """The end of a run of expect()s: how many failed, and the exit status that says so."""
    print(f"{len(_unmet)} failed", flush=True)
    sys.exit(1 if _unmet else 0)


def wait_until(condition, timeout=15.0, step=0.1):
    """The first true value of condition() within timeout seconds, else its last value."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def run(*args, check_rc=True, **kw):
    """A command's standard output; a failing command fails the test unless check_rc is off."""
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    if check_rc and r.returncode != 0:
        fail(f"{' '.join(args)} exited {r.returncode}: {r.stderr.strip()}")
    return r.stdout


def catalogue_styles(render):
    """The styles a user can pick, in the order offered, as the program's catalogue has them
    (`glimfen-render styles --json`): dicts with id, name, colours, tuning and palettes."""
    return json.loads(run(render, "styles", "--json"))


def style_ids(render):
    """The ids of the styles a user can pick, in the order offered."""
    return [s["id"] for s in catalogue_styles(render)]


def arguments(usage, count, scenarios=None):
    """The `count` command-line arguments; with another number of them, or a first one that
    is not among scenarios (where given), the usage and exit status 2."""
    args = sys.argv[1:]
    if len(args) != count or (scenarios is not None and args[0] not in scenarios):
        print(usage, file=sys.stderr)
        sys.exit(2)
    return args


_scratch = None


def scratch():
    """This run's scratch folder (logs, pictures): made on first use, removed at exit."""
    global _scratch
    if _scratch is None:
        _scratch = tempfile.mkdtemp(prefix="glimfen-test.")
        atexit.register(shutil.rmtree, _scratch, True)
    return _scratch


# --- the programs under test --------------------------------------------------------


def wait_exit(proc, timeout):
    """The exit status of a subprocess.Popen (or Process) within timeout seconds; None, and
    the process killed, past it."""
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def end(proc, timeout=10):
    """For the clean-up after a test: SIGTERM, and SIGKILL when the process has not ended
    within timeout seconds. Process.stop is the one that fails the test when it lingers."""
    if proc.poll() is None:
        proc.terminate()
        wait_exit(proc, timeout)


class Process:
    """A program under test, its standard output and error in a log file of its own.

    env is added to this process's environment, unset names are taken out of it; further
    keywords go to subprocess.Popen (cwd, preexec_fn)."""

    # Every process started, whose log's end a failure prints.
    started = []

    def __init__(self, args, env=None, unset=(), name=None, log_path=None, **popen):
        e = {k: v for k, v in os.environ.items() if k not in unset}
        e.update(env or {})
        self.name = name or os.path.basename(args[0])
        self.log_path = log_path or os.path.join(scratch(), f"{self.name}-{time.monotonic_ns()}.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(list(args), stdout=self.log, stderr=subprocess.STDOUT, env=e, **popen)
        self.pid = self.proc.pid
        Process.started.append(self)

    def print_tail(self, lines=25):
        """The end of the log, without the per-frame and item-list debug lines."""
        try:
            text = [line for line in self.text().splitlines()
                    if " frame " not in line and "view items {" not in line]
        except OSError:
            return
        print(f"--- {self.name} (pid {self.pid}) log (tail)", file=sys.stderr)
        for line in text[-lines:]:
            print(line[:400], file=sys.stderr)

    def text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def poll(self):
        return self.proc.poll()

    def alive(self):
        return self.proc.poll() is None

    @property
    def returncode(self):
        return self.proc.returncode

    def wait(self, timeout=None):
        return self.proc.wait(timeout)

    def send_signal(self, sig):
        self.proc.send_signal(sig)

    def terminate(self):
        self.proc.terminate()

    def kill(self):
        self.proc.kill()

    def wait_exit(self, timeout):
        """The exit status within timeout seconds; None, and the process killed, past it."""
        return wait_exit(self.proc, timeout)

    def stop(self, timeout=10):
        """SIGTERM, then the exit status. Not stopping within timeout seconds fails the test."""
        if self.proc.poll() is None:
            self.proc.terminate()
            if wait_exit(self.proc, timeout) is None:
                fail(f"{self.name} did not stop on SIGTERM")
        self.log.close()
        return self.proc.returncode


TEST_USER = "glimfen-test"


def test_user():
    """Who runs the programs that will not run as root (XScreenSaver's savers,
    nemo-desktop): the unprivileged user scripts/setup makes when the tests run as root,
    else the user running them."""
    if os.getuid() != 0:
        return pwd.getpwuid(os.getuid())
    try:
        return pwd.getpwnam(TEST_USER)
    except KeyError:
        fail(f"no user {TEST_USER}: scripts/setup makes it")


def give(path, user):
    """Hands a folder and everything in it to the user."""
    for root, dirs, files in os.walk(path):
        for n in [root] + [os.path.join(root, x) for x in dirs + files]:
            os.chown(n, user.pw_uid, user.pw_gid)


def defaults(program, *args):
    """glimfen-desktop defaults ARGS (the store of this session's XDG_CONFIG_HOME)."""
    return run(program, "defaults", *args)


class Desktop(Process):
    """glimfen-desktop with its frame log: every frame it shows is a line "frame SCREEN N"
    (logging category glimfen.desktop.frames). style, unless None, is written first."""

    def __init__(self, program, *args, env=None, style="snow", **kw):
        if style:
            defaults(program, "write", "style", style)
        e = {"QT_LOGGING_RULES": "glimfen.desktop.frames.debug=true"}
        e.update(env or {})
        kw.setdefault("name", "the program")
        super().__init__([program, *args], env=e, **kw)

    def frames(self):
        """Frames shown so far, per screen name."""
        counts = {}
        for name in re.findall(r"frame (\S+) \d+", self.text()):
            counts[name] = counts.get(name, 0) + 1
        return counts


def running_screens(desktop, settle=0.7, window=2.0):
    """Names of the screens that showed a frame during `window` seconds, after `settle`."""
    time.sleep(settle)
    before = desktop.frames()
    time.sleep(window)
    after = desktop.frames()
    return {name for name, n in after.items() if n > before.get(name, 0)}


def cpu_seconds(pid):
    """User and system CPU time of the process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def check_idle(desktop, seconds=10):
    """With everything paused: no frame drawn and no CPU time spent over `seconds`."""
    time.sleep(1)
    frames = sum(desktop.frames().values())
    cpu0 = cpu_seconds(desktop.pid)
    time.sleep(seconds)
    used = (cpu_seconds(desktop.pid) - cpu0) * 1000
    print(f"CPU time while everything was paused: {used:.0f} ms over {seconds} s")
    check(sum(desktop.frames().values()) == frames, "no frame is drawn while paused")
    # Clock ticks are 10 ms: one tick may fall in the window by chance.
    check(used <= 10, f"CPU time grew by {used:.0f} ms in {seconds} s while paused")


def processes_running(predicate):
    """Pids of the processes whose executable's path satisfies predicate."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
        except OSError:
            exe = ""
        if predicate(exe):
            pids.append(int(entry))
    return pids


# --- D-Bus services from python3-dbusmock, on the session's private buses -----------


def start_mock(template, system=False, parameters=None):
    """A python3-dbusmock service from a stock template or a template file. Its log (the
    calls it received) is its text()."""
    args = ["/usr/bin/python3", "-m", "dbusmock"]
    if system:
        args.append("--system")
    args += ["--template", template]
    if parameters:
        args += ["--parameters", json.dumps(parameters)]
    return Process(args, name=os.path.basename(template))


def kill_mock(mock):
    """Ends a service the hard way (a crash): it says nothing before it leaves the bus."""
    mock.kill()
    mock.wait()


def stop_mock(mock):
    if mock.poll() is None:
        mock.terminate()
        mock.wait()


def bus(system):
    import dbus
    return dbus.SystemBus() if system else dbus.SessionBus()


def wait_for_name(name, system):
    b = bus(system)
    if not wait_until(lambda: b.name_has_owner(name), 15):
        fail(f"{name} did not appear on the bus")


def set_property(system, service, path, interface, name, value):
    import dbus
    obj = bus(system).get_object(service, path)
    obj.Set(interface, name, value, dbus_interface=dbus.PROPERTIES_IFACE)


# --- controls found as a screen reader finds them (AT-SPI) ---------------------------

# For the programs under test: Qt's accessibility bridge answers on AT-SPI's bus.
ACCESSIBLE_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


def accessibility_bus():
    """AT-SPI's bus on the private session bus, as a desktop session starts it; the
    programs under test need ACCESSIBLE_ENV. Start it before asking for a control."""
    launcher = Process(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], name="at-spi-bus-launcher")
    wait_for_name("org.a11y.Bus", False)
    return launcher


def control(app, name, role=None, timeout=15.0, in_window=False):
    """The screen rectangle (x, y, w, h) of the showing control of program `app` whose
    accessible name is `name` (a compiled pattern: whose name matches it), and of `role`
    (AT-SPI's role, such as "push button") where given; None when there is none
    within timeout seconds. in_window: the rectangle inside its window instead (all that a
    Wayland client knows of where it is)."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    # By the role itself, not its name: AT-SPI 2.46 says "push button" where 2.54 says "button".
    want_role = getattr(Atspi.Role, role.upper().replace(" ", "_")) if role else None

    def matches(node):
        n = node.get_name() or ""
        named = name.search(n) if hasattr(name, "search") else n == name
        return named and (want_role is None or node.get_role() == want_role)

    def walk(node, depth):
        if node is None or depth > 40:
            return None
        try:
            if matches(node) and node.get_state_set().contains(Atspi.StateType.SHOWING):
                e = node.get_extents(Atspi.CoordType.WINDOW if in_window else Atspi.CoordType.SCREEN)
                if e.width > 0 and e.height > 0:
                    return (e.x, e.y, e.width, e.height)
            for i in range(node.get_child_count()):
                hit = walk(node.get_child_at_index(i), depth + 1)
                if hit:
                    return hit
        except gi.repository.GLib.Error:
            return None  # the control went away while it was looked at
        return None

    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            if a is not None and a.get_name() == app:
                hit = walk(a, 0)
                if hit:
                    return hit
        return None

    return wait_until(find, timeout, step=0.25)


def click_control(app, name, role=None, timeout=15.0):
    """Moves the pointer to the middle of the control and clicks it through XTEST, as a
    person would; fails the test when the control is not showing."""
    rect = control(app, name, role, timeout)
    if not rect:
        fail(f"no control {name!r} showing in {app}")
    x, y, w, h = rect
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    return rect


# --- X queries ----------------------------------------------------------------------


def monitors():
    """RandR monitors: name -> (x, y, w, h)."""
    out = run("xrandr", "--listmonitors")
    found = {}
    for m in re.finditer(r"^\s*\d+: [+*]*(\S+) (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", out, re.M):
        found[m.group(1)] = (int(m.group(4)), int(m.group(5)), int(m.group(2)), int(m.group(3)))
    return found


def window_rect(wid):
    """The window's (x, y, w, h) on the root window; None for a window that is gone."""
    info = run("xwininfo", "-id", wid, check_rc=False)
    hits = [re.search(p + r":\s+(-?\d+)", info)
            for p in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(int(h.group(1)) for h in hits) if all(hits) else None


def xdotool_search(*args):
    """Window ids from `xdotool search ARGS`. xdotool gives up (BadWindow) when a window comes
    or goes while it walks the tree, as when the panel opens or the tray icon is made: ask
    again rather than read half an answer."""
    for _ in range(10):
        r = subprocess.run(["xdotool", "search", *args], capture_output=True, text=True)
        if r.returncode == 0 or not r.stderr:
            break
        time.sleep(0.1)
    return r.stdout.split()


def desktop_windows():
    """Our mapped windows of type desktop: sorted (x, y, w, h); a window that goes away
    while it is looked at is left out."""
    found = []
    for wid in xdotool_search("--onlyvisible", "--class", "glimfen-desktop"):
        props = run("xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", check_rc=False)
        if "_NET_WM_WINDOW_TYPE_DESKTOP" not in props:
            continue
        rect = window_rect(wid)
        if rect:
            found.append(rect)
    return sorted(found)


def windows_match_monitors():
    """Our desktop windows when they are exactly the monitors' rectangles, else None."""
    want = sorted(monitors().values())
    got = desktop_windows()
    return got if got == want else None


def windows(name, visible=True, pid=None):
    """Ids of the windows whose title matches the pattern (mapped ones only by default)."""
    args = []
    if pid is not None:
        args += ["--all", "--pid", str(pid)]
    if visible:
        args.append("--onlyvisible")
    return xdotool_search(*args, "--name", name)


def key(wid, keys):
    """Focuses the window and types through XTEST, as a person would."""
    run("xdotool", "windowactivate", "--sync", wid, check_rc=False)
    run("xdotool", "windowfocus", "--sync", wid, check_rc=False)
    run("xdotool", "key", keys)


# --- pictures -----------------------------------------------------------------------


def screenshot(window, out):
    """The window's pixels as the X server has them ("root" for the whole screen)."""
    r = subprocess.run(["import", "-silent", "-window", window, out], capture_output=True, text=True)
    return r.returncode == 0 and os.path.exists(out)


def mean_rgb(png, x, y, w, h):
    """Mean colour of a part of a picture, 0..255 per channel, rounded."""
    out = run("convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-resize", "1x1!", "-depth", "8", "txt:-")
    return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", out).groups())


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
    """Colour signatures of candidate styles (ones whose colours differ enough to tell
    apart), drawn by glimfen-render with the saver's settings."""

    CANDIDATES = ["aurora", "contour", "snow", "mesh", "fireflies"]

    def __init__(self, render_tool, folder):
        self.signatures = {}
        for style in self.CANDIDATES:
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
