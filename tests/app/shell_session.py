#!/usr/bin/env python3
"""End-to-end checks of the application shell in a private X session (x_session.sh).

usage: shell_session.py SCENARIO PROGRAM
Scenarios: tray, notray, control, sni, wayland, panel, strips, plasma, flood, small.
"""

import os
import re
import shutil
import subprocess
import time

import glimfen_test as gt
from glimfen_test import check, key, run, wait_until, windows

PANEL = "^Glimfen Desktop$"
# The sizes the program draws its windows' icon at, as xprop lists them (it stops before the
# 256 px one). A window the program gave no icon showed a single 48 px one.
OWN_ICON_SIZES = ["16", "24", "32", "48", "64", "128"]
PROGRAM = None
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def icon_sizes(wid):
    text = subprocess.run(["xprop", "-id", wid, "_NET_WM_ICON"], capture_output=True, text=True).stdout
    return re.findall(r"Icon \((\d+) x \d+\)", text)


def geometry(wid):
    out = run("xdotool", "getwindowgeometry", "--shell", wid)
    g = dict(line.split("=", 1) for line in out.split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


def start(*args, env=None):
    return gt.Process([PROGRAM, *args], env=env, name="the program")


def screen_bytes():
    return subprocess.run(["import", "-window", "root", "-resize", "25%", "rgb:-"],
                          capture_output=True, check=True).stdout


def still_picture():
    """The screen's bytes when two looks a second apart are the same drawn picture (not one
    flat colour, as before the first frame), else None."""
    a = screen_bytes()
    time.sleep(1)
    return a if screen_bytes() == a and len(set(a)) > 16 else None


def panel_visible():
    return len(windows(PANEL)) == 1


def scenario_tray():
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                             "--width", "120", "--height", "24", "--SetDockType", "true",
                             "--transparent", "false"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p = None
    other = None
    try:
        time.sleep(1)
        p = start()
        check(wait_until(lambda: "tray icon shown" in p.text(), 15), "the tray icon is shown")
        icon = wait_until(lambda: [w for w in run("xdotool", "search", "--class", "glimfen-desktop").split()
                                   if geometry(w)[2] <= 48 and geometry(w)[3] <= 48], 10)
        check(icon, "the icon is embedded in the tray")
        ix, iy, iw, ih = geometry(icon[0])
        cx, cy = ix + iw // 2, iy + ih // 2

        click(cx, cy)
        check(wait_until(panel_visible, 10), "a click on the icon opens the panel")
        px, py, pw, ph = geometry(windows(PANEL)[0])
        check(pw == 360, f"the panel is 360 wide ({pw})")
        check(py >= iy + ih and py - (iy + ih) < 40, f"the panel sits below the icon ({py} vs {iy + ih})")
        check(px >= 0 and px + pw <= 1920 and py + ph <= 1080, "the panel is inside the screen")
        check(px <= cx <= px + pw or px + pw == 1920, "the panel is next to the icon")

        click(cx, cy)
        check(wait_until(lambda: not panel_visible(), 5), "a second click closes it")
        time.sleep(0.6)
        check(not panel_visible(), "and it stays closed")

        click(cx, cy)
        check(wait_until(panel_visible, 10), "a third click opens it again")
        other = subprocess.Popen(["xmessage", "-geometry", "300x100+100+500", "another window"])
        wait_until(lambda: windows("^xmessage$"), 10)
        time.sleep(0.5)
        click(200, 550)
        check(wait_until(lambda: not panel_visible(), 5), "a click on another window hides the panel")

        time.sleep(0.6)
        click(cx, cy)
        check(wait_until(panel_visible, 10), "the icon opens it once more")
        key(windows(PANEL)[0], "Escape")
        check(wait_until(lambda: not panel_visible(), 5), "Esc hides the panel")

        # After Esc it opens again, through the bus as through the icon. xdotool's key
        # --window sends the press through XTEST to the focused panel and, the panel having
        # hidden, the release as an event to its window: the key stays down in the X
        # server, whose repeats reach each panel shown after that.
        time.sleep(0.6)
        run(PROGRAM, "--panel")
        check(wait_until(panel_visible, 10), "--panel opens it again after Esc")
        run("xdotool", "windowactivate", "--sync", windows(PANEL)[0], check_rc=False)
        run("xdotool", "key", "--window", windows(PANEL)[0], "Escape")
        check(wait_until(lambda: not panel_visible(), 5), "Esc sent to the panel's window hides it")
        time.sleep(0.6)
        click(cx, cy)
        opened = wait_until(panel_visible, 10)
        check(opened, "the icon opens it again with Esc left down" + ("" if opened else ":\n" + p.text()))
        time.sleep(1.5)
        stays = panel_visible()
        check(stays, "and the repeats of the key held down leave it open" + ("" if stays else ":\n" + p.text()))
        run("xdotool", "keyup", "Escape")
        key(windows(PANEL)[0], "Escape")
        check(wait_until(lambda: not panel_visible(), 5), "a fresh Esc still hides it")
        run(PROGRAM, "--panel")
        check(wait_until(panel_visible, 10), "and --panel opens it once more")
    finally:
        if other:
            other.terminate()
        if p:
            check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")
        tray.terminate()


def scenario_notray():
    p = start()
    try:
        check(wait_until(lambda: "no system tray" in p.text(), 15), "without a tray host: one log line")
        check(p.text().count("no system tray") == 1, "only one")
        check(wait_until(lambda: len(gt.desktop_windows()) == 1, 15), "the desktop runs")
        r = subprocess.run([PROGRAM], capture_output=True, text=True, timeout=20)
        check(r.returncode == 0, f"a second start exits 0 ({r.returncode}: {r.stderr})")
        check(wait_until(panel_visible, 10), "and opens the panel of the running instance")
        for _ in range(2):
            r = subprocess.run([PROGRAM, "--strips"], capture_output=True, text=True, timeout=20)
            check(r.returncode == 0, f"--strips exits 0 ({r.returncode})")
            check(wait_until(lambda: len(windows("^Edge Strips$")) == 1, 10), "one window titled Edge Strips")
        check(len(windows("^Edge Strips$", visible=False)) == 1, "the editor window is reused")
        check(p.poll() is None and len(gt.desktop_windows()) == 1, "one instance remains")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")

    # A one-shot request left in the settings: the editor, once; then nothing; then the panel.
    run(PROGRAM, "defaults", "write", "openOnLaunch", "strips")
    p = start()
    try:
        check(wait_until(lambda: len(windows("^Edge Strips$")) == 1, 15), "openOnLaunch=strips opens the editor")
        check(wait_until(lambda: "openOnLaunch" not in run(PROGRAM, "defaults", "read"), 5),
              "and the key is gone (the store writes a moment after the change)")
    finally:
        p.stop()
    p = start()
    try:
        check(wait_until(lambda: len(gt.desktop_windows()) == 1, 15), "the next launch runs")
        time.sleep(2.5)
        check(not windows("^Edge Strips$") and not panel_visible(), "and opens nothing")
    finally:
        p.stop()
    run(PROGRAM, "defaults", "write", "openOnLaunch", "panel")
    p = start()
    try:
        check(wait_until(panel_visible, 15), "another text opens the panel")
    finally:
        p.stop()


def scenario_control():
    run(PROGRAM, "defaults", "write", "style", "aurora")
    p = start()
    try:
        check(wait_until(lambda: len(gt.desktop_windows()) == 1, 15), "the desktop runs")
        check(wait_until(lambda: screen_bytes() != screen_bytes(), 15), "and its picture moves")
        run(PROGRAM, "defaults", "write", "paused", "-bool", "true")
        # The program sees the file change a moment later.
        a = wait_until(still_picture, 15)
        check(a, "paused through defaults write: the picture stands still")
        run(PROGRAM, "defaults", "write", "style", "snow")
        check(wait_until(lambda: screen_bytes() != a, 10), "defaults write style snow changes the desktop")
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=com.glimfen.desktop",
                            "/com/glimfen/desktop", "com.glimfen.desktop.Control.Quit"],
                           capture_output=True, text=True)
        check(r.returncode == 0, f"Quit() answers ({r.stderr})")
        p.wait(15)
        check(p.returncode == 0, f"Quit() ends the program with 0 ({p.returncode})")
        check(wait_until(lambda: not gt.desktop_windows(), 5), "no desktop window is left")
        stored = run(PROGRAM, "defaults", "read")
        check('"style": "snow"' in stored and '"paused": true' in stored, "every written key is on disk")
    finally:
        p.stop()

    p = start("--panel")
    try:
        check(wait_until(panel_visible, 15), "--panel opens the panel on a first start")
        key(windows(PANEL)[0], "ctrl+q")
        p.wait(15)
        check(p.returncode == 0, f"Ctrl+Q in the panel quits with 0 ({p.returncode})")
    finally:
        p.stop()


SNI_TEMPLATE = '''
import dbus
BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False

def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        "IsStatusNotifierHostRegistered": dbus.Boolean(True),
        "ProtocolVersion": dbus.Int32(0),
        "RegisteredStatusNotifierItems": dbus.Array([], signature="s"),
    }, signature="sv"))
    mock.AddMethods(MAIN_IFACE, [
        ("RegisterStatusNotifierItem", "s", "",
         "items = self.Get('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems');"
         "self.Set('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems', items + [args[0]])"),
        ("RegisterStatusNotifierHost", "s", "", ""),
    ])
'''


def registered_items():
    import dbus
    obj = dbus.SessionBus().get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
    return [str(i) for i in obj.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                                    dbus_interface=dbus.PROPERTIES_IFACE)]


def scenario_sni():
    import dbus
    template = os.path.join(gt.scratch(), "sni_watcher.py")
    with open(template, "w") as f:
        f.write(SNI_TEMPLATE)
    # The program starts first; the watcher comes a moment later, as a panel does at login.
    p = start()
    watcher = None
    try:
        time.sleep(1)
        watcher = gt.start_mock(template)
        gt.wait_for_name("org.kde.StatusNotifierWatcher", False)
        items = wait_until(registered_items, 15)
        check(items, "started before the watcher, the program registers once it appears")
        service = items[0]
        name, _, path = service.partition("/")
        path = "/" + path if path else "/StatusNotifierItem"
        bus = dbus.SessionBus()
        item = bus.get_object(name, path)
        props = item.GetAll("org.kde.StatusNotifierItem", dbus_interface=dbus.PROPERTIES_IFACE)
        check("Glimfen Desktop" in str(props.get("ToolTip", "")) or str(props.get("Title", "")),
              "the item says who it is")
        menu_path = str(props["Menu"])
        menu = bus.get_object(name, menu_path)
        layout = menu.GetLayout(0, -1, ["label"], dbus_interface="com.canonical.dbusmenu")
        labels = re.findall(r"label'?: ?dbus.String\('([^']*)'", repr(layout)) or \
            [str(c[1].get("label", "")) for c in layout[1][2]]
        for want in ("Show Panel", "Edge Strips…", "Quit Glimfen Desktop"):
            check(any(want in l for l in labels), f"the menu lists {want!r}: {labels}")
        # Its "Check for Updates…" opens the updates' window, with the program's icon
        # although no panel was ever made (the icon is drawn for the first window that shows it).
        ids = [int(c[0]) for c in layout[1][2] if "Check for Updates" in str(c[1].get("label", ""))]
        check(ids, f"the menu has Check for Updates… ({labels})")
        menu.Event(dbus.Int32(ids[0]), "clicked", dbus.Int32(0), dbus.UInt32(0),
                   dbus_interface="com.canonical.dbusmenu")
        check(wait_until(lambda: windows(PANEL), 15), "Check for Updates… opens a window")
        box = windows(PANEL)[0]
        sizes = icon_sizes(box)
        check(sizes == OWN_ICON_SIZES, f"the updates' window has the program's icon (sizes {sizes})")
        run("xdotool", "windowactivate", "--sync", box, check_rc=False)
        run("xdotool", "key", "Escape")
        check(wait_until(lambda: not windows(PANEL), 10), "Esc closes it")
        run("xdotool", "mousemove", "700", "400")
        item.Activate(dbus.Int32(700), dbus.Int32(400), dbus_interface="org.kde.StatusNotifierItem")
        check(wait_until(panel_visible, 10), "Activate opens the panel")
        x, y, w, h = geometry(windows(PANEL)[0])
        # Below the pointer, moved up as far as the screen's bottom needs.
        check(x <= 700 <= x + w and y <= 405 <= y + h and y + h <= 1080, f"at the pointer ({x},{y} {w}x{h})")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")
        if watcher:
            watcher.terminate()


def scenario_wayland():
    # A Wayland session whose compositor cannot be reached: no X11 window is made in its
    # place (the Wayland host's own tests run on a real compositor).
    env = {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "wayland-glimfen-test"}
    p = start(env=env)
    try:
        p.wait(30)
        check(p.returncode == 1, f"the program exits 1 ({p.returncode})")
        check("cannot connect to the Wayland compositor" in p.text(), "with a clear message on stderr")
        check(not gt.desktop_windows(), "no desktop window was made")
    finally:
        p.stop()


def stored(key):
    import json
    path = os.path.join(os.environ["XDG_CONFIG_HOME"], "glimfen-desktop", "desktop.json")
    try:
        with open(path) as f:
            return json.load(f).get(key)
    except (OSError, ValueError):
        return None


def scenario_panel():
    """The panel on the running program, driven from the keyboard as a person without a
    mouse would: Tab reaches every control, Space activates."""
    run(PROGRAM, "defaults", "write", "style", "aurora")
    autostart = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "glimfen-desktop.desktop")
    p = start("--panel")
    try:
        check(wait_until(panel_visible, 15), "--panel opens the panel")
        panel = windows(PANEL)[0]
        # The program's icon, drawn from its own copy (Qt's SVG plugins are not installed
        # everywhere).
        sizes = icon_sizes(panel)
        check(sizes == OWN_ICON_SIZES, f"the panel's window has the program's icon (sizes {sizes})")
        run("xdotool", "windowactivate", "--sync", panel, check_rc=False)
        time.sleep(1.0)
        before = screen_bytes()
        # Tab 1: the pause switch; tabs 2 to 25: the style tiles in list order (snow is 14th).
        run("xdotool", "key", "--delay", "150", *(["Tab"] * 15), "space")
        check(wait_until(lambda: stored("style") == "snow", 5), f"Space on the snow tile stores it ({stored('style')})")
        check(wait_until(lambda: screen_bytes() != before, 5), "and the desktop changes")

        # On to the Speed slider (past 23 more tiles and the two swatches of snow), then hold
        # the arrow key: the store is written while the slider moves, not only at the end.
        speed0 = stored("speed")
        run("xdotool", "key", "--delay", "150", *(["Tab"] * (24 - 14 + 2 + 1)))
        run("xdotool", "keydown", "Left")
        seen = set()
        t = time.monotonic()
        while time.monotonic() - t < 2.0:
            v = stored("speed")
            if v is not None:
                seen.add(v)
            time.sleep(0.1)
        run("xdotool", "keyup", "Left")
        check(len(seen) >= 2 and speed0 not in seen or len(seen) >= 3,
              f"holding the key writes the speed while it moves ({speed0} then {sorted(seen)})")

        # Start at Login: 2 sliders, 2 switches, 3 action rows (strips, saver, updates), the switch.
        run("xdotool", "key", "--delay", "150", *(["Tab"] * 8), "space")
        check(wait_until(lambda: os.path.exists(autostart), 5), "the start-at-login switch writes the autostart entry")
        with open(autostart) as f:
            entry = f.read()
        check("Exec=" + PROGRAM in entry, f"which runs this program: {entry}")
        run("xdotool", "key", "space")
        check(wait_until(lambda: not os.path.exists(autostart), 5), "and removes it again")

        # Closed, the panel's and the editor's windows (each with its QML engine) are
        # released after half a minute; the next showing makes them again, working.
        run("xdotool", "key", "Escape")
        check(wait_until(lambda: not panel_visible(), 5), "Esc closes the panel")
        run(PROGRAM, "--strips")
        check(wait_until(lambda: len(windows("^Edge Strips$")) == 1, 15), "--strips opens the editor")
        run("wmctrl", "-i", "-c", windows("^Edge Strips$")[0])
        check(wait_until(lambda: not windows("^Edge Strips$"), 5), "the window manager's close closes it")
        check(wait_until(lambda: "the panel's window was released" in p.text()
                         and "the editor's window was released" in p.text(), 45),
              f"the closed windows are released:\n{p.text()}")
        check(not windows(PANEL, visible=False) and not windows("^Edge Strips$", visible=False),
              "and are gone from the display")
        # With both gone, the pages of the libraries only they ran leave the program's memory
        # (Qt Quick's code alone is megabytes), and come back for the new panel below.
        wait_until(lambda: "the views' libraries gave back" in p.text(), 5)
        gave = re.search(r"the views' libraries gave back (\d+) KiB", p.text())
        check(gave and int(gave.group(1)) >= 4096, f"the views' libraries give their pages back: {gave}")
        run(PROGRAM, "--panel")
        check(wait_until(panel_visible, 15), "--panel opens a new panel after that")
        run("xdotool", "windowactivate", "--sync", windows(PANEL)[0], check_rc=False)
        time.sleep(1.0)
        run("xdotool", "key", "--delay", "150", *(["Tab"] * 16), "space")
        check(wait_until(lambda: stored("style") not in (None, "snow"), 5),
              f"and its tiles work ({stored('style')})")
        run(PROGRAM, "--strips")
        check(wait_until(lambda: len(windows("^Edge Strips$")) == 1, 15), "and --strips a new editor")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")


def region_mean(x, y, w, h):
    """Mean grey level of a part of the screen."""
    out = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                          "-colorspace", "Gray", "-format", "%[fx:mean*255]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out.strip())


def desktop_json():
    path = os.path.join(os.environ["XDG_CONFIG_HOME"], "glimfen-desktop", "desktop.json")
    with open(path, "rb") as f:
        return f.read()


def scenario_strips():
    """The editor on two monitors side by side, driven from the keyboard."""
    # LEFT takes the output's own monitor, so exactly two monitors remain.
    run("xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "screen")
    run("xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none")
    run(PROGRAM, "defaults", "write", "style", "mesh")  # bright all over: a strip shows
    run("xdotool", "mousemove", "300", "500")              # the pointer on LEFT
    p = start("--strips")
    try:
        check(wait_until(lambda: len(windows("^Edge Strips$")) == 1, 15), "--strips opens the editor")
        check(wait_until(lambda: len(gt.desktop_windows()) == 2, 15), "one desktop window per monitor")
        check(wait_until(lambda: screen_bytes() != screen_bytes(), 15), "the style moves")
        run(PROGRAM, "defaults", "write", "paused", "-bool", "true")
        check(wait_until(still_picture, 15), "paused through defaults write: the picture stands still")
        left_before = region_mean(0, 300, 40, 400)
        right_before = region_mean(960, 300, 40, 400)
        check(left_before > 25 and right_before > 25, f"the style is bright at both left edges "
              f"({left_before:.0f}, {right_before:.0f})")

        editor = windows("^Edge Strips$")[0]
        key(editor, "Tab")       # Back to Settings
        run("xdotool", "key", "--delay", "150", "Tab", "space")  # the left edge's switch
        # Paused, the change still shows at once: the renderer draws one frame for it.
        check(wait_until(lambda: region_mean(0, 300, 40, 400) < 5, 5),
              f"LEFT's left edge turns dark ({region_mean(0, 300, 40, 400):.0f})")
        check(abs(region_mean(960, 300, 40, 400) - right_before) < 3, "RIGHT's left edge is unchanged")
        check(region_mean(400, 300, 40, 400) > 25, "the middle of LEFT stays clear")
        # The store writes a moment after the change (a burst of changes makes one write):
        # the file is read until it holds the record.
        record = wait_until(lambda: stored("strips.LEFT"), 15)
        check(record and record["left"]["on"] is True, f"desktop.json holds the record of LEFT: {record}")
        check(stored("strips.RIGHT") is None, "and nothing for RIGHT")

        # The selected monitor goes away: the editor selects the other, writing nothing.
        before = desktop_json()
        run("xrandr", "--delmonitor", "LEFT")
        # (The output's own monitor may come back in LEFT's place: the windows follow the
        # monitors, whichever they are.)
        check(wait_until(lambda: "LEFT" not in gt.monitors() and gt.windows_match_monitors(), 15),
              f"LEFT's desktop window goes ({gt.desktop_windows()} for {gt.monitors()})")
        time.sleep(1.5)
        check(desktop_json() == before, "removing the selected monitor writes nothing")
        check(p.poll() is None, "the program runs on")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")


PLASMASHELL_TEMPLATE = '''
# plasmashell's scripting interface as far as the program uses it: which wallpaper plugin
# the desktops show ("ours"/"theirs" from a script that prints it), and a script that sets
# every desktop's plugin. Each script it is given is logged by dbusmock.
BUS_NAME = "org.kde.plasmashell"
MAIN_OBJ = "/PlasmaShell"
MAIN_IFACE = "org.kde.PlasmaShell"
SYSTEM_BUS = False

CODE = """
import re
m = re.search(r'wallpaperPlugin = "([^"]+)"', args[0])
if m:
    self.wallpaper = m.group(1)
    ret = ""
elif "print(" in args[0] and "wallpaperPlugin" in args[0]:
    ret = "ours" if getattr(self, "wallpaper", "org.kde.image") == "com.glimfen.desktop" else "theirs"
else:
    raise dbus.exceptions.DBusException("unknown script", name="org.freedesktop.DBus.Error.Failed")
"""

def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, "evaluateScript", "s", "s", CODE)
'''


def scenario_plasma():
    """KDE Plasma 6 with the wallpaper plugin installed (plasmashell's scripting from a
    stand-in): the program makes no desktop window, the panel opened from the menu entry
    offers the plugin in one sentence, one click makes it the wallpaper and says so, and
    the program then spends nothing. Controls are found by their accessible names."""
    data = os.path.join(gt.scratch(), "data")
    plugin = os.path.join(data, "plasma", "wallpapers", "com.glimfen.desktop")
    shutil.copytree(os.path.join(SOURCE_DIR, "src", "plasma", "package"), plugin)
    template = os.path.join(gt.scratch(), "plasmashell.py")
    with open(template, "w") as f:
        f.write(PLASMASHELL_TEMPLATE)
    shell = gt.start_mock(template)
    gt.wait_for_name("org.kde.plasmashell", False)
    a11y = gt.accessibility_bus()
    env = dict(gt.ACCESSIBLE_ENV, XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="6", XDG_DATA_HOME=data)
    p = gt.Desktop(PROGRAM, "--panel", env=env, style="aurora")
    try:
        check(wait_until(panel_visible, 15), "--panel (the menu entry) opens the panel")
        check(wait_until(lambda: "Plasma's desktops show another wallpaper" in p.text(), 10),
              f"plasmashell is asked what its desktops show:\n{p.text()}")
        offer = gt.control("glimfen-desktop", re.compile("^Plasma draws its own desktop"))
        check(offer, "the panel says in one sentence what the plugin does")
        # The sentence came after the panel was made: the window grew to hold it.
        quit_row = gt.control("glimfen-desktop", "Quit Glimfen Desktop", "push button")
        px, py, pw, ph = geometry(windows(PANEL)[0])
        check(quit_row and quit_row[1] + quit_row[3] <= py + ph,
              f"the panel's last row shows ({quit_row} in {px},{py} {pw}x{ph})")
        check(not gt.desktop_windows() and windows("", pid=p.pid) == windows(PANEL),
              "no window of ours but the panel")
        check(not p.frames(), "and no frame drawn")
        check(not gt.control("glimfen-desktop", "Install Screen Saver…", "push button", timeout=1),
              "Plasma's own screen saver runs: the panel offers no XScreenSaver mode")

        gt.click_control("glimfen-desktop", "Use as Plasma wallpaper", "push button")
        check(wait_until(lambda: "Plasma's wallpaper plugin now draws the desktop" in p.text(), 10),
              f"a click on \"Use as Plasma wallpaper\" asks plasmashell to use it:\n{p.text()}")
        check(wait_until(lambda: "Plasma's desktops show our wallpaper plugin" in p.text(), 10),
              "and the program asks again, not Plasma's layout file")
        check(re.search(r'wallpaperPlugin = "com\.glimfen\.desktop"', shell.text()),
              "every desktop's plugin is set to ours")
        check(gt.control("glimfen-desktop", re.compile("^Glimfen Desktop is now Plasma"), timeout=10),
              "the panel confirms it")
        check(not gt.control("glimfen-desktop", "Use as Plasma wallpaper", "push button", timeout=2),
              "and offers it no more")
        check(not gt.desktop_windows(), "still no desktop window of ours")
        run("xdotool", "key", "Escape")
        check(wait_until(lambda: not panel_visible(), 5), "Esc closes the panel")
        gt.check_idle(p, seconds=5)
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")
        a11y.terminate()

    # Started again (a new login): plasmashell is asked at once, nothing is offered.
    p = gt.Desktop(PROGRAM, env=env, style=None)
    try:
        check(wait_until(lambda: "Plasma's desktops show" in p.text(), 15) and
              "Plasma's desktops show our wallpaper plugin" in p.text(), "the next start sees the plugin chosen")
        check(not gt.desktop_windows(), "and makes no desktop window")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")
        gt.stop_mock(shell)

    # Plasma 5 cannot load the plugin: there the program draws its own windows as before.
    p = gt.Desktop(PROGRAM, env=dict(env, KDE_SESSION_VERSION="5"), style="aurora")
    try:
        check(wait_until(gt.windows_match_monitors, 15), "on Plasma 5 the program makes its desktop windows")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")


def control_calls(method, count, pace=0.0):
    """`count` calls of a method of the control interface, each without waiting for its
    answer (`pace` seconds apart, else in one burst), then a call that is answered once the
    program has read all of them."""
    import dbus
    import dbus.lowlevel
    bus = dbus.SessionBus()
    for _ in range(count):
        m = dbus.lowlevel.MethodCallMessage("com.glimfen.desktop", "/com/glimfen/desktop",
                                            "com.glimfen.desktop.Control", method)
        m.set_no_reply(True)
        bus.send_message(m)
        if pace:
            bus.flush()
            time.sleep(pace)
    bus.flush()
    bus.get_object("com.glimfen.desktop", "/com/glimfen/desktop").Ping(
        dbus_interface="org.freedesktop.DBus.Peer", timeout=120)


def scenario_flood():
    """Any program on the session bus may call the control interface as often as it likes:
    while paused, settings applied again that changed nothing draw nothing, a burst is
    applied once, and the panel shown again and again costs little."""
    run(PROGRAM, "defaults", "write", "style", "snow")
    run(PROGRAM, "defaults", "write", "paused", "-bool", "true")
    p = gt.Desktop(PROGRAM, style=None)
    try:
        check(wait_until(lambda: len(gt.desktop_windows()) == 1, 15), "the desktop runs")
        check(wait_until(lambda: sum(p.frames().values()) >= 1, 15), "and shows its paused frame")
        time.sleep(2)

        def cost(what, *call):
            frames, cpu = sum(p.frames().values()), gt.cpu_seconds(p.pid)
            control_calls(*call)
            time.sleep(1)  # what the calls left to do
            drawn, used = sum(p.frames().values()) - frames, gt.cpu_seconds(p.pid) - cpu
            print(f"{what}: {drawn} frames, {used:.2f} CPU-seconds")
            return drawn, used

        drawn, _ = cost("10 ApplyPrefs a second for 3 s", "ApplyPrefs", 30, 0.1)
        check(drawn == 0, f"ApplyPrefs that changed nothing draw nothing while paused ({drawn} frames)")
        drawn, _ = cost("a burst of 2000 ApplyPrefs", "ApplyPrefs", 2000)
        check(drawn == 0, f"nor does a burst of them ({drawn} frames)")
        # A change is drawn, once for the whole burst that follows it.
        subprocess.run([PROGRAM, "defaults", "write", "style", "aurora"], check=True,
                       env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"})
        drawn, _ = cost("a change, then a burst of 2000 ApplyPrefs", "ApplyPrefs", 2000)
        check(1 <= drawn <= 2, f"a change is drawn once for the burst ({drawn} frames)")

        run(PROGRAM, "--panel")
        check(wait_until(panel_visible, 15), "--panel opens the panel")
        time.sleep(1)
        shown = p.text().count("showing the panel")
        _, used = cost("200 ShowPanel a second for 3 s", "ShowPanel", 600, 0.005)
        check(panel_visible(), "the panel stays open")
        check(p.text().count("showing the panel") - shown <= 3,
              f"most of them are turned away ({p.text().count('showing the panel') - shown} shown)")
        _, used = cost("200 ShowStrips a second for 3 s", "ShowStrips", 600, 0.005)
        check(len(windows("^Edge Strips$")) == 1, "the editor is open")
        check(p.text().count("showing the edge strips") <= 3,
              f"most of them are turned away ({p.text().count('showing the edge strips')} shown)")
        check(p.poll() is None, "the program runs on")
    finally:
        check((rc := p.stop()) == 0, f"SIGTERM stops the program with 0: {rc}")


def scenario_small():
    """A screen lower than the panel (700 pixels, as a laptop's under a top bar): the panel
    stays inside it, its rows scroll with the wheel and follow the keyboard, and a click
    reaches the last row. Controls are found by their accessible names."""
    run("xrandr", "--setmonitor", "SMALL", "1280/338x700/185+0+0", "screen")
    a11y = gt.accessibility_bus()
    p = gt.Desktop(PROGRAM, "--panel", env=gt.ACCESSIBLE_ENV, style="aurora")

    def quit_row_in_view(top, bottom):
        r = gt.control("glimfen-desktop", "Quit Glimfen Desktop", "push button", timeout=1)
        return r if r and r[1] >= top and r[1] + r[3] <= bottom else None

    try:
        check(wait_until(panel_visible, 15), "--panel opens the panel")
        x, y, w, h = geometry(windows(PANEL)[0])
        check(y >= 0 and y + h <= 700, f"the panel fits the screen ({x},{y} {w}x{h})")
        check(not quit_row_in_view(y, y + h), "its last row starts out of view")
        run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        run("xdotool", "click", "--repeat", "20", "--delay", "30", "5")
        check(wait_until(lambda: quit_row_in_view(y, y + h), 5), "the wheel brings it into view")
        run("xdotool", "click", "--repeat", "20", "--delay", "30", "4")
        check(wait_until(lambda: not quit_row_in_view(y, y + h), 5), "and takes it out again")
        # The keyboard: one Shift+Tab from the first control goes round to the last row.
        run("xdotool", "windowactivate", "--sync", windows(PANEL)[0], check_rc=False)
        run("xdotool", "key", "--delay", "150", "Tab", "shift+Tab", "shift+Tab")
        check(wait_until(lambda: quit_row_in_view(y, y + h), 5), "the row the focus reaches is scrolled into view")
        gt.click_control("glimfen-desktop", "Quit Glimfen Desktop", "push button")
        check(p.wait_exit(15) == 0, "and a click on it quits with 0")
    finally:
        p.stop()
        a11y.terminate()


SCENARIOS = {
    "small": scenario_small,
    "plasma": scenario_plasma,
    "flood": scenario_flood,
    "strips": scenario_strips,
    "panel": scenario_panel,
    "tray": scenario_tray,
    "notray": scenario_notray,
    "control": scenario_control,
    "sni": scenario_sni,
    "wayland": scenario_wayland,
}

if __name__ == "__main__":
    scenario, PROGRAM = gt.arguments(__doc__, 2, SCENARIOS)
    SCENARIOS[scenario]()
    print("PASS")
