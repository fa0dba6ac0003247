"""The program on a private headless GNOME Shell with two virtual monitors (run by
tests/gnome_session.sh); pictures come from the shell's own screenshot interface, window
facts from its Eval (unsafe mode).

usage: gnome_test.py extension|fallback|life|installing|removal PROGRAM COVER_WINDOW

extension (the session starts with our extension enabled): the extension starts the
program; both monitors show the style and move; `defaults write style` changes both; a
fullscreen Wayland window on the first monitor pauses that monitor only, and closing it
resumes; the extension answers only its program; the program's windows are in no window
list, not in Alt+Tab, not in the overview; killed, the program is started again; the
extension disabled, the program ends (even one slow to, the shell collecting its garbage
meanwhile), its windows go and the stock wallpaper is back.
A start from a terminal hands over to the extension's program (with --panel, its panel
opens).
fallback (the extension installed, not enabled): the program runs its X11 desktop windows
through Xwayland on both monitors and says what that loses; once the extension is enabled,
its own program takes over.
life (enabled at the start): the extension always undoes itself: disabled while its program
is stopped, the program is killed and the top bar shows all along; disabled and enabled at
once, and 20 times over, the top bar shows, no monitor counts as fullscreen, the handlers it
holds do not pile up (its own count, through Eval), the shell's open files stay flat.
installing (no extension at the start): the extension copied into the running session is
unknown to the shell; the program, run through XWayland, says once, as a notification and in
the panel's status, to log out and back in.
removal (enabled at the start, the program started through a link the test owns): the
program's file removed (the link renamed) and the program killed, the extension lets go:
it starts nothing again for 20 s, holds nothing, GNOME's own fullscreen check and stock
wallpaper are back, and a window opened afterwards brings no assertion into the shell's log.
The extension's program logs every frame it shows ("frame SCREEN N") into the shell's log.
"""

import ast
import json
import os
import re
import shutil
import signal
import subprocess
import time

import glimfen_test as gt
from glimfen_test import check, run, wait_until

UUID = "glimfen-desktop@glimfen.com"
# Screenshots worth keeping are copied here too, when the folder exists.
KEEP = os.environ.get("GLIMFEN_KEEP_SHOTS", "")
# The monitors the shell makes, as Qt names its Wayland outputs: the first at x = 0. The
# pictures compared are each monitor below the top bar and the shell's notifications.
FIRST, SECOND = "Meta-0", "Meta-1"
HALVES = {FIRST: (0, 150, 1280, 570), SECOND: (1280, 150, 1280, 570)}

PROGRAM = COVER = None
# The program's command line as the extension starts it, where that is not its real path.
PROGRAM_LINE = None


def shell_eval(js):
    """The value of a JavaScript expression in the shell, decoded from its JSON text."""
    out = run("gdbus", "call", "--session", "--timeout", "60", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell",
              "-m", "org.gnome.Shell.Eval", f"JSON.stringify({js})")
    m = re.match(r"\(true, ('.*'|\".*\")\)$", out.strip(), re.S)
    if m is None:  # quiet when it works: it is asked many times a second while waiting
        gt.fail(f"the shell evaluates {js!r}: {out!r}")
    # GVariant text (a quoted string with Python's escapes) of Eval's JSON of our JSON text.
    return json.loads(json.loads(ast.literal_eval(m.group(1))))


def shot(name):
    """The whole stage (both monitors side by side) through org.gnome.Shell.Screenshot."""
    path = os.path.join(os.environ["GLIMFEN_SHOT_DIR"], f"{name}-{time.monotonic_ns()}.png")
    run("gdbus", "call", "--session", "--timeout", "60", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell/Screenshot",
        "-m", "org.gnome.Shell.Screenshot.Screenshot", "false", "false", path)
    check(os.path.exists(path), f"the shell wrote {path}")
    if KEEP and os.path.isdir(KEEP):
        shutil.copy(path, os.path.join(KEEP, f"{name}.png"))
    return path


def shot_until(name, good, timeout=30):
    """Screenshots until good(halves) holds (the shell and the program take their time on
    a loaded machine); the last one's halves."""
    deadline = time.monotonic() + timeout
    while True:
        parts = halves(shot(name))
        if good(parts) or time.monotonic() > deadline:
            return parts
        time.sleep(1)


def half(png, screen, out):
    x, y, w, h = HALVES[screen]
    run("convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out)
    return out


def halves(png):
    base = os.path.join(gt.scratch(), os.path.basename(png))
    return {s: half(png, s, f"{base}-{s}.png") for s in HALVES}


def differ(a, b):
    """Mean absolute difference of two pictures, 0..1."""
    r = subprocess.run(["compare", "-metric", "MAE", a, b, "null:"], capture_output=True, text=True)
    return float(re.search(r"\(([\d.e-]+)\)", r.stderr).group(1))


def shell_log():
    with open(os.environ["GLIMFEN_SHELL_LOG"], errors="replace") as f:
        return f.read()


def frames():
    counts = {}
    for name in re.findall(r"frame (\S+) \d+", shell_log()):
        counts[name] = counts.get(name, 0) + 1
    return counts


def running(settle=0.5, window=2.5):
    time.sleep(settle)
    before = frames()
    time.sleep(window)
    after = frames()
    return {name for name, n in after.items() if n > before.get(name, 0)}


def program_pids():
    """The program's processes in this session (other tests may run the same program beside
    it, each on a bus of its own)."""
    ours = f"DBUS_SESSION_BUS_ADDRESS={os.environ['DBUS_SESSION_BUS_ADDRESS']}".encode()

    def in_session(pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                return ours in f.read().split(b"\0")
        except OSError:
            return False
    found = [int(p) for p in run("pgrep", "-f", "-x", PROGRAM_LINE or os.path.realpath(PROGRAM), check_rc=False).split()]
    return [p for p in found if in_session(p)]


def extension_state():
    return shell_eval(f'Main.extensionManager.lookup("{UUID}").state')


def desktop_windows_js(expr):
    """expr over the windows of the extension's client titled with the marker (as w)."""
    return ('global.get_window_actors().map(a => a.meta_window)'
            '.filter(w => (w.get_title() || "").startsWith("glimfen-desktop-background "))'
            f'.map(w => {expr})')


def stock_picture(parts):
    """The stock background here: one plain colour on each monitor."""
    return all(gt.spread(p) < 0.02 for p in parts.values())


def extensions(method):
    run("gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell",
        "-m", f"org.gnome.Shell.Extensions.{method}", UUID)


def scenario_extension():
    check(extension_state() == 1, "the extension is enabled")
    check(wait_until(lambda: running() == set(HALVES), 60), f"the extension's program runs on both monitors: {frames()}")
    pids = program_pids()
    check(len(pids) == 1, f"one program runs: {pids}")

    # The picture on both monitors, moving; no monitor in fullscreen (the top bar stays).
    a = shot("extension-aurora")
    time.sleep(1)
    b = shot("extension-aurora-later")
    for screen, p in halves(a).items():
        check(gt.spread(p) > 0.03, f"{screen} shows a picture, not a plain fill ({gt.spread(p):.3f})")
    ha, hb = halves(a), halves(b)
    for screen in HALVES:
        d = differ(ha[screen], hb[screen])
        check(d > 0.002, f"{screen} moved within a second ({d:.4f})")
    check(shell_eval("Main.layoutManager.monitors.map(m => m.inFullscreen)") == [False, False],
          "no monitor counts as fullscreen")
    # The picture reaches the monitors' bottom edge (the stock blue would show below a
    # window kept out of the top bar's strip).
    for screen, (x, _, w, _) in HALVES.items():
        bottom = gt.mean_rgb(a, x, 700, w, 20)
        check(bottom[2] < 100, f"{screen} shows the style down to its bottom edge: {bottom}")

    # Another style reaches both monitors.
    before = {s: gt.signature(p) for s, p in halves(a).items()}

    def style_change(parts):
        return {s: sum(abs(x - y) for x, y in zip(gt.signature(p), before[s])) for s, p in parts.items()}
    # Written as the shell's user, whose program reads the store.
    as_shell_user = ["runuser", "-u", "glimfen-test", "--"] if os.getuid() == 0 else []
    run(*as_shell_user, PROGRAM, "defaults", "write", "style", "snow")
    c = shot_until("extension-snow", lambda parts: min(style_change(parts).values()) > 0.05)
    for screen, change in style_change(c).items():
        check(change > 0.05, f"{screen} changed with the style ({change:.3f})")

    # The windows are in no list: not in Alt+Tab, not in the overview, not the app's.
    # Alt+Tab shows the normal tab list less the windows that skip the taskbar (its module
    # cannot be reached from Eval on GNOME 45 and later, where the shell is ES modules).
    facts = shell_eval(desktop_windows_js(
        "[w.skip_taskbar, global.display.get_tab_list(Meta.TabList.NORMAL, null).includes(w), "
        "w.get_compositor_private().visible, w.is_on_all_workspaces()]"))
    check(len(facts) == 2, f"two desktop windows: {facts}")
    for skip, tab, visible, sticky in facts:
        check(skip and not tab, f"out of the window lists and Alt+Tab: {facts}")
        check(not visible and sticky, f"its own actor hidden, on every workspace: {facts}")
    app_windows = shell_eval(
        "Shell.AppSystem.get_default().get_running().flatMap(a => a.get_windows())"
        ".filter(w => (w.get_title() || '').startsWith('glimfen-desktop-background ')).length")
    check(app_windows == 0, f"no application lists them ({app_windows})")

    # A fullscreen Wayland window on the first monitor pauses that monitor only.
    cover = gt.Process([COVER, FIRST, "fullscreen"], env={"QT_QPA_PLATFORM": "wayland"}, name="cover")
    try:
        check(wait_until(lambda: running() == {SECOND}, 40), f"the covered monitor pauses, the other runs: {frames()}")
        # The program hears it from the extension (it paused); anyone else is refused.
        for method in ("GetState", "GetPointer"):
            r = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/com/glimfen/Desktop/Shell",
                                "-m", f"com.glimfen.Desktop.Shell.{method}"], capture_output=True, text=True)
            check(r.returncode != 0 and "AccessDenied" in r.stderr,
                  f"{method} answers only the extension's program: {r.returncode} {r.stdout}{r.stderr}")
    finally:
        cover.kill()
        cover.wait()
    check(wait_until(lambda: running() == set(HALVES), 40), "closing the window resumes it")

    # Killed, the program is started again, and the picture comes back.
    os.kill(pids[0], signal.SIGKILL)
    check(wait_until(lambda: program_pids() and program_pids() != pids, 30), "the extension starts the program again")
    check(wait_until(lambda: running() == set(HALVES), 60), "and both monitors run again")

    # Started again from a terminal or the login entry: the extension's program stays the
    # one; asked for the panel, it shows its own.
    pids = program_pids()
    r = subprocess.run([PROGRAM], capture_output=True, text=True, timeout=60)
    check(r.returncode == 0 and "extension runs the desktop" in r.stderr, f"a plain start ends: {r.returncode} {r.stderr}")
    r = subprocess.run([PROGRAM, "--panel"], capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"a start asking for the panel hands over: {r.returncode} {r.stderr}")
    check(wait_until(lambda: shell_eval('global.get_window_actors().filter(a => '
                                        'a.meta_window.get_title() === "Glimfen Desktop").length') == 1, 20),
          "the extension's program shows its panel")
    check(program_pids() == pids, f"and keeps running alone: {program_pids()} {pids}")

    # Disabled: the program ends, its windows go, the stock wallpaper is back. On a busy
    # machine the program takes its time to end after its SIGTERM, and the shell may collect
    # its garbage meanwhile: here it is held stopped while the shell does.
    for pid in pids:
        os.kill(pid, signal.SIGSTOP)
    try:
        extensions("DisableExtension")
        shell_eval("imports.system.gc() ?? true")
    finally:
        for pid in pids:
            os.kill(pid, signal.SIGCONT)
    check(wait_until(lambda: not program_pids(), 20), "disabling the extension ends the program")
    # A window the shell unmanaged without running its own handlers (its destroy effect
    # never ends) keeps its actor on the stage, out of the shell's window list: whether each
    # such actor of the program's shows.
    left = ('global.window_group.get_children().filter(a => a instanceof Meta.WindowActor && '
            '!global.get_window_actors().includes(a) && a.meta_window.get_wm_class() === "glimfen-desktop")'
            '.map(a => a.visible)')
    check(wait_until(lambda: shell_eval(left) == [], 20), f"none of its windows stays on the stage: {shell_eval(left)}")
    stock = shot_until("extension-disabled", stock_picture)
    check(stock_picture(stock), "the stock wallpaper is back on both monitors")
    for screen, p in c.items():
        check(differ(p, stock[screen]) > 0.02, f"{screen} showed the style, not the stock wallpaper")


def scenario_fallback():
    check(extension_state() != 1, "the extension is installed but not enabled")
    stock = halves(shot("fallback-stock"))
    check(stock_picture(stock), "the stock wallpaper before the program starts")
    d = gt.Desktop(PROGRAM, style="aurora")
    try:
        check(wait_until(lambda: "runs through XWayland" in d.text(), 30), f"the program says what is lost:\n{d.text()}")
        check("The GNOME Shell extension gives the full picture" in d.text(), "and what gives it")
        check(wait_until(lambda: len(d.frames()) == 2, 40), f"frames on both monitors: {d.frames()}")
        types = shell_eval('global.get_window_actors().map(a => a.meta_window)'
                           '.filter(w => w.get_wm_class() === "glimfen-desktop")'
                           '.map(w => [w.get_window_type(), w.get_client_type()])')
        check(types == [[1, 1], [1, 1]], f"two X11 windows of type desktop: {types}")
        pictures = shot_until("fallback-aurora", lambda parts: min(gt.spread(p) for p in parts.values()) > 0.03)
        for screen, p in pictures.items():
            check(gt.spread(p) > 0.03, f"{screen} shows the style ({gt.spread(p):.3f})")
            check(differ(p, stock[screen]) > 0.02, f"{screen} differs from the stock wallpaper")

        # Enabled (what the panel's "Use the GNOME Shell Extension" asks for): the
        # extension's program takes over.
        extensions("EnableExtension")
        check(d.wait_exit(30) == 0, "the XWayland instance makes way")
        check(wait_until(lambda: running() == set(HALVES), 60), f"the extension's program runs on both: {frames()}")
    finally:
        if d.alive():
            d.stop()


def top_bar():
    """[top bar shown, each monitor's fullscreen state] as the shell has them."""
    return shell_eval("[Main.layoutManager.panelBox.visible, Main.layoutManager.monitors.map(m => m.inFullscreen)]")


def check_top_bar(after):
    check(top_bar() == [True, [False, False]], f"the top bar shows, no monitor fullscreen, {after}: {top_bar()}")


def connections():
    """The handlers and sources the extension holds (its own count)."""
    return shell_eval(f'Main.extensionManager.lookup("{UUID}").stateObj?.connections ?? null')


def shell_fds():
    """The shell's open files, once its JavaScript garbage is collected: an ended program's
    Wayland client object (and the socket it holds) goes only then, whenever that is."""
    shell_eval("(imports.system.gc(), true)")
    time.sleep(0.5)
    pid = shell_eval("new imports.gi.Gio.Credentials().get_unix_pid()")
    return len(os.listdir(f"/proc/{pid}/fd")), pid


def scenario_life():
    check(wait_until(lambda: running() == set(HALVES), 60), f"the extension's program runs on both monitors: {frames()}")
    held = connections()
    check(held and held > 0, f"the extension holds its handlers: {held}")
    check_top_bar("with the program running")

    # Disabled while the program is stopped: it is killed in the end, and the top bar shows
    # all along (the fullscreen override stays while the program's windows do).
    pids = program_pids()
    for pid in pids:
        os.kill(pid, signal.SIGSTOP)
    try:
        extensions("DisableExtension")
        check_top_bar("just after the disable")
        time.sleep(1.5)
        check_top_bar("1.5 s after the disable, the program stopped")
        check(wait_until(lambda: not program_pids(), 15), f"the stopped program is killed: {program_pids()}")
    finally:
        for pid in program_pids():
            os.kill(pid, signal.SIGCONT)
    check(wait_until(lambda: shell_eval(desktop_windows_js("1")) == [], 15), "its windows are gone")
    check_top_bar("once the program has gone")
    check(connections() == 0, f"the disabled extension holds nothing: {connections()}")

    # Disabled and enabled at once: the top bar stays as GNOME shows it.
    extensions("EnableExtension")
    check(wait_until(lambda: running() == set(HALVES), 60), f"enabled again, the program runs: {frames()}")
    extensions("DisableExtension")
    extensions("EnableExtension")
    check_top_bar("just after disable and enable")
    check(wait_until(lambda: running() == set(HALVES), 60), f"the new program runs on both monitors: {frames()}")
    time.sleep(2)
    check_top_bar("with the new program running")
    check(connections() == held, f"the extension holds as many handlers as at first: {connections()} vs {held}")

    # Twenty cycles: nothing piles up in the shell.
    fds_before, shell_pid = shell_fds()
    rss = lambda: int(re.search(r"VmRSS:\s+(\d+)", open(f"/proc/{shell_pid}/status").read()).group(1))
    rss_before = rss()
    for _ in range(20):
        extensions("DisableExtension")
        extensions("EnableExtension")
    check(wait_until(lambda: running() == set(HALVES) and len(program_pids()) == 1, 60),
          f"after 20 cycles one program runs on both monitors: {program_pids()} {frames()}")
    check(wait_until(lambda: len(shell_eval(desktop_windows_js("1"))) == 2, 30),
          f"with its two windows only: {shell_eval(desktop_windows_js('w.get_title()'))}")
    time.sleep(2)
    check_top_bar("after 20 cycles")
    check(connections() == held, f"and as many handlers as at first: {connections()} vs {held}")
    fds_after, _ = shell_fds()
    print(f"gnome-shell after 20 cycles: fds {fds_before} -> {fds_after}, RSS {rss_before} -> {rss()} kB")
    check(fds_after <= fds_before + 4, f"the shell's open files stay flat: {fds_before} -> {fds_after}")
    extensions("DisableExtension")
    check(wait_until(lambda: not program_pids(), 15), "the last disable ends the program")
    check(wait_until(lambda: shell_eval(desktop_windows_js("1")) == [], 15), "its windows go")
    check_top_bar("at the end")
    check(connections() == 0, f"nothing left connected: {connections()}")


def scenario_installing():
    """The extension installed into the running session, as the package does."""
    check(shell_eval(f'Main.extensionManager.lookup("{UUID}") === undefined'), "the shell knows no extension of ours")
    target = os.path.join(os.environ["GLIMFEN_SHELL_DATA"], "gnome-shell", "extensions", UUID)
    shutil.copytree(os.environ["GLIMFEN_EXTENSION_DIR"], target)
    if os.getuid() == 0:
        gt.give(target, gt.test_user())
    r = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell",
                        "-m", "org.gnome.Shell.Extensions.EnableExtension", UUID], capture_output=True, text=True)
    check("true" not in r.stdout, f"the running shell cannot enable it yet: {r.stdout}{r.stderr}")
    text = ("Log out and back in once to finish installing: GNOME Shell loads the Glimfen Desktop extension at "
            "login.")
    # The session's notification service, which the bus would start on demand in a real
    # session (this bus starts nothing), passing notifications to the shell.
    as_shell_user = ["runuser", "-u", "glimfen-test", "--"] if os.getuid() == 0 else []
    # Started as the bus would start it: GNOME Shell 43 runs it as a script, 48 as a module.
    with open("/usr/share/dbus-1/services/org.gnome.Shell.Notifications.service") as f:
        exec_line = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1).split()
    service = gt.Process([*as_shell_user, *exec_line], name="notifications")
    check(wait_until(lambda: "org.freedesktop.Notifications" in run(
        "gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
        "-m", "org.freedesktop.DBus.ListNames"), 15), "the notification service runs")
    d = gt.Desktop(PROGRAM, style="aurora", env={
        "XDG_DATA_HOME": os.environ["GLIMFEN_SHELL_DATA"],
        "QT_LOGGING_RULES": "glimfen.desktop.frames.debug=true;glimfen.views.items.debug=true"})
    try:
        check(wait_until(lambda: len(d.frames()) == 2, 40), f"the program runs through XWayland: {d.frames()}")
        notes = ("Main.messageTray.getSources().flatMap(s => s.notifications)"
                 ".map(n => [n.title, n.bannerBodyText ?? n.body])")
        check(wait_until(lambda: ["Glimfen Desktop", text] in shell_eval(notes), 15),
              f"a notification says to log out and back in: {shell_eval(notes)}")
        check(d.text().count(text) == 1, "said once")
        check(subprocess.run([PROGRAM, "--panel"], timeout=60).returncode == 0, "the panel is asked for")

        def pill():
            for m in re.finditer(r"view items (\{.*\})", d.text()):
                for item in json.loads(m.group(1))["items"]:
                    if text in item["name"]:
                        return True
            return False
        check(wait_until(pill, 20), "the panel's status says it too")
        shot("installing-panel")
        check(shell_eval(notes).count(["Glimfen Desktop", text]) == 1, "and the notification came once")
    finally:
        d.stop()
        service.kill()
        service.wait()


def scenario_removal():
    global PROGRAM_LINE
    PROGRAM_LINE = PROGRAM
    check(wait_until(lambda: running() == set(HALVES), 60), f"the extension's program runs on both monitors: {frames()}")
    pids = program_pids()
    check(len(pids) == 1, f"one program runs: {pids}")
    style = shot_until("removal-running", lambda parts: min(gt.spread(p) for p in parts.values()) > 0.03)
    check(not stock_picture(style), "the style shows")
    log_from = len(shell_log())

    # The package removed under the running program: its file goes, and the program ends.
    os.rename(PROGRAM, PROGRAM + ".removed")
    try:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # the extension ended it already
        check(wait_until(lambda: not program_pids(), 15), f"the program ends: {program_pids()}")
        # Not started again, nor tried: for 20 s.
        for _ in range(20):
            time.sleep(1)
            check(not program_pids(), f"the extension starts nothing again: {program_pids()}")
        later = shell_log()[log_from:]
        check("starting it again" not in later, f"nor tries to: {later[-2000:]}")
        check(shell_eval(f'Main.extensionManager.lookup("{UUID}").stateObj?.retired') is True,
              "the extension says it let go")
        check(connections() == 0, f"and holds nothing: {connections()}")
        check(shell_eval('Object.prototype.hasOwnProperty.call(global.display, "get_monitor_in_fullscreen")') is False,
              "GNOME's own fullscreen check is back")
        clones = ('(() => { const found = []; const walk = a => { if (a._glimfenClone) found.push(a.monitor);'
                  ' a.get_children().forEach(walk); }; walk(global.stage); return found; })()')
        check(shell_eval(clones) == [], f"no background shows a clone of ours: {shell_eval(clones)}")
        stock = shot_until("removal-stock", stock_picture)
        check(stock_picture(stock), "the stock wallpaper is back on both monitors")
        # Another program's window afterwards: the shell asks nothing of the ended client.
        cover = gt.Process([COVER, FIRST, "normal"], env={"QT_QPA_PLATFORM": "wayland"}, name="cover")
        try:
            check(wait_until(lambda: shell_eval('global.get_window_actors().filter(a => '
                                                'a.meta_window.get_pid() === ' + str(cover.pid) + ').length') == 1, 20),
                  "another window opens")
            time.sleep(1)
        finally:
            cover.kill()
            cover.wait()
        bad = [line for line in shell_log()[log_from:].splitlines() if re.search(r"assertion|CRITICAL", line)]
        check(not bad, f"the shell logged no assertion or critical: {bad}")
    finally:
        os.rename(PROGRAM + ".removed", PROGRAM)


def main():
    global PROGRAM, COVER
    scenario, PROGRAM, COVER = gt.arguments(__doc__, 3, ["extension", "fallback", "life", "installing", "removal"])
    {"extension": scenario_extension, "fallback": scenario_fallback, "life": scenario_life,
     "installing": scenario_installing, "removal": scenario_removal}[scenario]()
    print(f"gnome {scenario}: ok")


if __name__ == "__main__":
    main()
