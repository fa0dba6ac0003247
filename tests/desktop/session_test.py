#!/usr/bin/python3
"""End-to-end checks of glimfen-desktop in a real X session (Xvfb + openbox, started by
tests/x_session.sh) with real D-Bus services (python3-dbusmock on private buses).

    session_test.py SCENARIO GLIMFEN_DESKTOP COVER_WINDOW

Scenarios: screens, coverage, power, session, restarts, input, idle, xsaver, instance,
noprivatex.
The program logs every frame it shows ("frame SCREEN N") under the logging category
glimfen.desktop.frames, which the checks read to tell running screens from paused ones.
"""

import os
import re
import subprocess
import time

from glimfen_test import (Desktop as Program, arguments, bus, check, check_idle, desktop_windows, kill_mock,
                          mean_rgb, monitors, run, running_screens, scratch, set_property, start_mock, stop_mock,
                          wait_for_name, wait_until, windows_match_monitors)

PROGRAM = None
COVER = None
HELPERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers")


def Desktop(env=None, style="snow"):
    """The program under test, with its frame log."""
    return Program(PROGRAM, env=env, style=style)


def defaults(*args):
    run(PROGRAM, "defaults", *args)


# --- scenarios ---------------------------------------------------------------------

def scenario_screens():
    d = Desktop()
    try:
        check(wait_until(windows_match_monitors) is not None,
              "one desktop-type window per RandR monitor at start")
        run("xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none")
        run("xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none")
        got = wait_until(windows_match_monitors)
        check(got is not None and len(got) == 3,
              f"splitting the screen gives three windows on the three monitors: {desktop_windows()}")
        run("xrandr", "--delmonitor", "RIGHT")
        got = wait_until(windows_match_monitors)
        check(got is not None and len(got) == 2, f"removing a monitor removes exactly its window: {got}")
        check(wait_until(lambda: running_screens(d) == {"LEFT", "screen"}, 20),
              "the remaining screens keep running")
        # A monitor set again at once at another size (a replugged screen with another
        # mode) keeps its name, and Qt may keep its old geometry without a word.
        for size in ("640/169x900/238", "800/212x720/190", "960/254x1080/286"):
            run("xrandr", "--delmonitor", "LEFT")
            run("xrandr", "--setmonitor", "LEFT", f"{size}+0+0", "none")
            check(wait_until(windows_match_monitors) is not None,
                  f"a monitor set again at {size} has its window follow: {desktop_windows()} on {monitors()}")
    finally:
        check(d.stop() == 0, "SIGTERM stops the program cleanly")


def scenario_coverage():
    run("xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none")
    run("xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none")
    d = Desktop()
    cover = None
    try:
        check(wait_until(lambda: len(desktop_windows()) == 3), "three windows")
        check(wait_until(lambda: running_screens(d) == {"LEFT", "RIGHT", "screen"}, 30),
              "all three screens run")
        cover = subprocess.Popen([COVER, "RIGHT", "fullscreen"], stdout=subprocess.PIPE, text=True)
        cover.stdout.readline()
        r = wait_until(lambda: (lambda s: s if s == {"LEFT", "screen"} else None)(running_screens(d)), 20)
        check(r is not None, "a fullscreen window on RIGHT pauses RIGHT only")
        cover.terminate()
        cover.wait()
        cover = None
        check(wait_until(lambda: running_screens(d) == {"LEFT", "RIGHT", "screen"}, 20),
              "RIGHT resumes when the window goes")
        cover = subprocess.Popen([COVER, "LEFT", "maximized"], stdout=subprocess.PIPE, text=True)
        cover.stdout.readline()
        r = wait_until(lambda: (lambda s: s if s == {"RIGHT", "screen"} else None)(running_screens(d)), 20)
        check(r is not None, "a maximised window on LEFT pauses LEFT only")
    finally:
        if cover:
            cover.terminate()
            cover.wait()
        d.stop()


def scenario_power():
    mock = start_mock("power_profiles_daemon", system=True)
    try:
        wait_for_name("net.hadess.PowerProfiles", True)
        d = Desktop()
        try:
            check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running with the balanced profile")
            set_property(True, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                         "net.hadess.PowerProfiles", "ActiveProfile", "power-saver")
            check(wait_until(lambda: running_screens(d) == set(), 20), "the power-saver profile pauses everything")
            set_property(True, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                         "net.hadess.PowerProfiles", "ActiveProfile", "balanced")
            check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "leaving power-saver resumes")
        finally:
            d.stop()
    finally:
        mock.terminate()
        mock.wait()


def scenario_session():
    import dbus
    mock = start_mock("logind", system=True)
    try:
        wait_for_name("org.freedesktop.login1", True)
        login = bus(True).get_object("org.freedesktop.login1", "/org/freedesktop/login1")
        path = login.AddSession("c7", "seat0", dbus.UInt32(os.getuid()), "tester", True,
                                dbus_interface="org.freedesktop.DBus.Mock")
        session = "org.freedesktop.login1.Session"
        d = Desktop({"XDG_SESSION_ID": "c7"})
        try:
            check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running in the active session")
            set_property(True, "org.freedesktop.login1", path, session, "Active", False)
            check(wait_until(lambda: running_screens(d) == set(), 20), "an inactive session pauses everything")
            set_property(True, "org.freedesktop.login1", path, session, "Active", True)
            check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "becoming active resumes")
            bus(True).get_object("org.freedesktop.login1", path).SetLockedHint(True, dbus_interface=session)
            check(wait_until(lambda: running_screens(d) == set(), 20), "a locked session pauses everything")
            bus(True).get_object("org.freedesktop.login1", path).SetLockedHint(False, dbus_interface=session)
            check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "unlocking resumes")
            manager = "org.freedesktop.login1.Manager"
            login.EmitSignal(manager, "PrepareForSleep", "b", [True], dbus_interface="org.freedesktop.DBus.Mock")
            check(wait_until(lambda: running_screens(d) == set(), 20), "suspending pauses everything")
            login.EmitSignal(manager, "PrepareForSleep", "b", [False], dbus_interface="org.freedesktop.DBus.Mock")
            check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "waking from suspend resumes")
        finally:
            d.stop()
    finally:
        mock.terminate()
        mock.wait()
    # The desktop's screen saver on the session bus puts the displays to sleep.
    mock = start_mock("gnome_screensaver", system=False)
    try:
        wait_for_name("org.gnome.ScreenSaver", False)
        d = Desktop()
        try:
            check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running before the screen saver")
            saver = bus(False).get_object("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver")
            saver.SetActive(True, dbus_interface="org.gnome.ScreenSaver")
            check(wait_until(lambda: running_screens(d) == set(), 20), "an active screen saver pauses everything")
            saver.SetActive(False, dbus_interface="org.gnome.ScreenSaver")
            check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "the screen saver ending resumes")
        finally:
            d.stop()
    finally:
        mock.terminate()
        mock.wait()


def add_session(active):
    import dbus
    login = bus(True).get_object("org.freedesktop.login1", "/org/freedesktop/login1")
    return login.AddSession("c7", "seat0", dbus.UInt32(os.getuid()), "tester", active,
                            dbus_interface="org.freedesktop.DBus.Mock")


def scenario_restarts():
    # Services that crash or restart while they hold the desktop paused: a service that
    # left the bus restricts nothing, and a new one is followed (and asked how it is).
    session = "org.freedesktop.login1.Session"
    manager = "org.freedesktop.login1.Manager"
    logind = start_mock("logind", system=True)
    power = start_mock("power_profiles_daemon", system=True)
    saver = start_mock("gnome_screensaver", system=False)
    mocks = [logind, power, saver]
    d = None
    try:
        wait_for_name("org.freedesktop.login1", True)
        wait_for_name("net.hadess.PowerProfiles", True)
        wait_for_name("org.gnome.ScreenSaver", False)
        path = add_session(True)
        d = Desktop({"XDG_SESSION_ID": "c7"})
        check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running")

        bus(False).get_object("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver").SetActive(
            True, dbus_interface="org.gnome.ScreenSaver")
        check(wait_until(lambda: running_screens(d) == set(), 20), "an active screen saver pauses everything")
        kill_mock(saver)
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20),
              "the screen-saver service dying while active resumes")
        saver = start_mock(os.path.join(HELPERS, "active_screensaver.py"), system=False)
        mocks.append(saver)
        check(wait_until(lambda: running_screens(d) == set(), 20),
              "a screen-saver service that appears already active is asked and pauses everything")
        kill_mock(saver)
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "and its going away resumes")

        set_property(True, "org.freedesktop.login1", path, session, "Active", False)
        login = bus(True).get_object("org.freedesktop.login1", "/org/freedesktop/login1")
        login.EmitSignal(manager, "PrepareForSleep", "b", [True], dbus_interface="org.freedesktop.DBus.Mock")
        check(wait_until(lambda: running_screens(d) == set(), 20), "an inactive, suspending session pauses")
        kill_mock(logind)
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20),
              "logind dying ends both its restrictions")
        logind = start_mock("logind", system=True)
        mocks.append(logind)
        wait_for_name("org.freedesktop.login1", True)
        path = add_session(True)
        check(wait_until(lambda: 'GetSession "c7"' in logind.text(), 20),
              "the program looks its session up again in the restarted logind")
        time.sleep(0.5)  # and follows the session's signals once the answer is in
        set_property(True, "org.freedesktop.login1", path, session, "Active", False)
        check(wait_until(lambda: running_screens(d) == set(), 20), "the restarted logind is followed")
        set_property(True, "org.freedesktop.login1", path, session, "Active", True)
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "and its session becoming active resumes")

        set_property(True, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                     "net.hadess.PowerProfiles", "ActiveProfile", "power-saver")
        check(wait_until(lambda: running_screens(d) == set(), 20), "the power-saver profile pauses everything")
        kill_mock(power)
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20),
              "power-profiles-daemon dying in power-saver resumes")
        power = start_mock("power_profiles_daemon", system=True, parameters={"ActiveProfile": "power-saver"})
        mocks.append(power)
        check(wait_until(lambda: running_screens(d) == set(), 20),
              "a daemon that starts in power-saver is read when it appears")
    finally:
        if d:
            check(d.stop() == 0, "SIGTERM stops the program cleanly")
        for m in mocks:
            stop_mock(m)


def scenario_noprivatex():
    # The program's own X connection is refused: the screens are told apart without it,
    # and each keeps its own window.
    run("xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none")
    run("xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none")
    d = Desktop({"GLIMFEN_TEST_REFUSE_PRIVATE_X11": "1"})
    try:
        got = wait_until(windows_match_monitors)
        check(got is not None and len(got) == 3, f"one window per monitor: {desktop_windows()}")
        check(wait_until(lambda: running_screens(d) == {"LEFT", "RIGHT", "screen"}, 30), "all three screens run")
        run("xrandr", "--delmonitor", "RIGHT")
        got = wait_until(windows_match_monitors)
        check(got is not None and len(got) == 2, f"removing a monitor removes exactly its window: {got}")
        check("no X server connection of its own" in d.text(), "the missing connection is in the log")
    finally:
        check(d.stop() == 0, "SIGTERM stops the program cleanly")


def scenario_xsaver():
    # The X server's own screen saver (MIT-SCREEN-SAVER) puts the displays to sleep.
    d = Desktop()
    try:
        check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running")
        run("xset", "s", "activate")
        check(wait_until(lambda: running_screens(d) == set(), 20), "the X screen saver pauses everything")
        run("xset", "s", "reset")
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "the X screen saver ending resumes")
    finally:
        d.stop()


def root_children():
    return run("xwininfo", "-root", "-children")


def scenario_input():
    strips = '{"left":{"on":true,"width":200,"fade":0,"darkness":1},' \
             '"right":{"on":false,"width":180,"fade":80,"darkness":1},' \
             '"top":{"on":false,"width":180,"fade":80,"darkness":1},' \
             '"bottom":{"on":false,"width":180,"fade":80,"darkness":1}}'
    defaults("write", "strips.screen", "-json", strips)
    d = Desktop()
    try:
        check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running")
        run("xdotool", "mousemove", "1200", "600")
        under = run("xdotool", "getmouselocation", "--shell")
        root = re.search(r"Window id: (0x[0-9a-f]+)", run("xwininfo", "-root")).group(1)
        check(re.search(r"WINDOW=(\d+)", under).group(1) == str(int(root, 16)),
              "the pointer over the desktop area is on the root window, not ours")
        before = root_children()
        run("xdotool", "click", "3")
        # The window manager opens its root menu for a click that reaches the root window.
        check(wait_until(lambda: root_children() != before, 5), "a right click reaches the desktop (root menu)")
        run("xdotool", "key", "Escape")
        time.sleep(0.5)
        shot = os.path.join(scratch(), "screen.ppm")
        run("import", "-window", "root", "-depth", "8", shot)
        # The strip darkens the left 200 points fully; the rest shows the style's dark
        # blue background (#0b1422, give or take its gradient and the snow).
        strip = mean_rgb(shot, 20, 300, 150, 400)
        body = mean_rgb(shot, 800, 300, 600, 400)
        print("strip", strip, "body", body)
        check(max(strip) <= 3, f"the left strip is dark: {strip}")
        check(body[2] > body[0] and 15 <= body[2] <= 80 and body[1] >= 8,
              f"the screen shows the style's blue background: {body}")
    finally:
        d.stop()


def scenario_idle():
    mock = start_mock("power_profiles_daemon", system=True)
    try:
        wait_for_name("net.hadess.PowerProfiles", True)
        d = Desktop()
        try:
            check(wait_until(lambda: running_screens(d) == {"screen"}, 30), "running")
            set_property(True, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                         "net.hadess.PowerProfiles", "ActiveProfile", "power-saver")
            check(wait_until(lambda: running_screens(d) == set(), 20), "paused")
            check_idle(d)
        finally:
            d.stop()
    finally:
        mock.terminate()
        mock.wait()


def take_selection(name):
    """Takes an X selection as a client that does not look first would, on a connection of
    its own (libxcb through ctypes); the ownership lasts until close(connection)."""
    import ctypes

    class Cookie(ctypes.Structure):
        _fields_ = [("sequence", ctypes.c_uint)]

    class AtomReply(ctypes.Structure):
        _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                    ("length", ctypes.c_uint32), ("atom", ctypes.c_uint32)]

    class Roots(ctypes.Structure):
        _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]

    xcb = ctypes.CDLL("libxcb.so.1")
    for f, res, args in (("xcb_connect", ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_void_p]),
                         ("xcb_intern_atom", Cookie, [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
                                                      ctypes.c_char_p]),
                         ("xcb_intern_atom_reply", ctypes.POINTER(AtomReply), [ctypes.c_void_p, Cookie,
                                                                              ctypes.c_void_p]),
                         ("xcb_get_setup", ctypes.c_void_p, [ctypes.c_void_p]),
                         ("xcb_setup_roots_iterator", Roots, [ctypes.c_void_p]),
                         ("xcb_set_selection_owner", Cookie, [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32,
                                                              ctypes.c_uint32]),
                         ("xcb_flush", ctypes.c_int, [ctypes.c_void_p]),
                         ("xcb_disconnect", None, [ctypes.c_void_p])):
        getattr(xcb, f).restype = res
        getattr(xcb, f).argtypes = args
    c = xcb.xcb_connect(None, None)
    atom = xcb.xcb_intern_atom_reply(c, xcb.xcb_intern_atom(c, 0, len(name), name.encode()), None).contents.atom
    root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(c)).data[0]  # the screen's first field
    xcb.xcb_set_selection_owner(c, root, atom, 0)
    xcb.xcb_flush(c)
    return lambda: xcb.xcb_disconnect(c)


def scenario_instance():
    d = Desktop()
    try:
        check(wait_until(lambda: len(desktop_windows()) == 1), "the first instance runs")
        t = time.monotonic()
        second = subprocess.run([PROGRAM], capture_output=True, text=True, timeout=20)
        check(second.returncode == 0, f"a second start exits with 0 ({second.returncode}: {second.stderr})")
        check(time.monotonic() - t < 10, "at once")
        check(wait_until(lambda: "started again" in d.text(), 5), "the first instance is told")
        check(len(desktop_windows()) == 1, "still one window")
        check(d.proc.poll() is None, "the first instance keeps running")
    finally:
        check(d.stop() == 0, "SIGTERM stops the program cleanly")
    check(wait_until(lambda: len(desktop_windows()) == 0, 5), "its windows are gone")
    check(run(PROGRAM, "--version").startswith("glimfen-desktop "), "--version")
    check("usage" in run(PROGRAM, "--help"), "--help")

    # Started with a session bus of its own, a second instance cannot reach the first: the
    # display itself says that one draws it, and no contest of stacking follows.
    other_bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        other = {"DBUS_SESSION_BUS_ADDRESS": other_bus.stdout.readline().strip()}
        contest = ("goes below", "gives way")
        d = Desktop()
        try:
            check(wait_until(lambda: len(desktop_windows()) == 1), "the first instance runs")
            second = Program(PROGRAM, env=other, style=None, name="second")
            code = second.wait_exit(20)
            check(code == 1, f"a second one on another bus exits with 1 ({code}): {second.text()}")
            check("already draws the desktop of the display" in second.text() and f"process {d.pid}" in second.text(),
                  "saying which process draws the display")
            time.sleep(2)
            check(not any(w in d.text() for w in contest), f"the first one never restacked:\n{d.text()}")
            check(len(desktop_windows()) == 1 and running_screens(d) == {"screen"}, "and draws on")
        finally:
            check(d.stop() == 0, "SIGTERM stops the first cleanly")
        second = Program(PROGRAM, env=other, style=None, name="second")
        try:
            check(wait_until(lambda: running_screens(second) == {"screen"}, 20),
                  "with the first gone, one on the other bus draws")
        finally:
            second.stop()

        # Two started at the same moment agree: one draws, the other leaves.
        for attempt in range(3):
            pair = [Program(PROGRAM, style=None, name="a"), Program(PROGRAM, env=other, style=None, name="b")]
            try:
                check(wait_until(lambda: sum(p.alive() for p in pair) == 1, 20),
                      f"started together ({attempt + 1}), one of two stays: "
                      f"{[(p.name, p.poll()) for p in pair]}")
                stays = next(p for p in pair if p.alive())
                check(wait_until(lambda: running_screens(stays) == {"screen"}, 15) and len(desktop_windows()) == 1,
                      f"and draws alone ({stays.name})")
                restacked = [p.name + ": " + p.text() for p in pair if any(w in p.text() for w in contest)]
                check(not restacked, "neither restacked" + "".join("\n" + t for t in restacked))
            finally:
                for p in pair:
                    p.stop()
    finally:
        other_bus.terminate()
        other_bus.wait()

    # Whoever takes the display's selection from the one drawing has it stop.
    d = Desktop(style=None)
    try:
        check(wait_until(lambda: running_screens(d) == {"screen"}, 20), "an instance draws")
        close = take_selection("_GLIMFEN_DESKTOP_S0")
        try:
            code = d.wait_exit(15)
            check(code == 1 and "took over the desktop of this display" in d.text(),
                  f"and stops with 1 when another client takes the display from it ({code})")
            check(wait_until(lambda: not desktop_windows(), 5), "its windows are gone")
        finally:
            close()
    finally:
        d.stop()


SCENARIOS = {
    "screens": scenario_screens,
    "coverage": scenario_coverage,
    "power": scenario_power,
    "session": scenario_session,
    "restarts": scenario_restarts,
    "input": scenario_input,
    "idle": scenario_idle,
    "xsaver": scenario_xsaver,
    "instance": scenario_instance,
    "noprivatex": scenario_noprivatex,
}

if __name__ == "__main__":
    scenario, PROGRAM, COVER = arguments(__doc__, 3, SCENARIOS)
    SCENARIOS[scenario]()
    print("PASS")
