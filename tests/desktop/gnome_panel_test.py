"""Every control of the panel and of the edge-strips editor clicked with GNOME Shell's own
pointer, on a private headless GNOME Shell (tests/gnome_session.sh, two 1920x1080
monitors). The pointer is a Clutter virtual input device made through Eval; each control is
found by its accessible name in the views' item log (logging category glimfen.views.items:
names and rectangles inside the window), placed by the window's rectangle as the shell
reports it. After every click the shell still runs, has logged no assertion, the control
did its work, and the keyboard focus is not on one of the program's desktop windows.

usage: gnome_panel_test.py extension|fallback PROGRAM COVER_WINDOW

extension: the extension runs the program; fallback: the program runs through XWayland, the
extension installed but off. In both, another program's window has the focus when the panel
opens; Escape (and, with the extension, a click on the desktop) closes the panel and the
focus goes back to it; the editor's and the
installer's and the update check's windows open from their rows, the panel going; Quit ends
the program and the shell stays. The panel opens below the top bar at the right of the
primary monitor. With the extension, "Start at Login" is the extension's own state: off, it
disables the extension (its program ends) and writes no login entry. Through XWayland, "Use the GNOME Shell Extension" enables
the extension, whose program takes over.
"""

import json
import os
import re
import subprocess
import time

import glimfen_test as gt
import gnome_test as gn
from glimfen_test import check, fail, run, wait_until

PANEL, EDITOR = "Glimfen Desktop", "Edge Strips"
SCENARIO = PROGRAM = COVER = None
# The program's own output: the shell's log (the extension starts it) or its process's.
program_log = None


shell_eval = gn.shell_eval


def shell_ok():
    """The shell answers and has logged no failed assertion or critical of mutter's."""
    r = subprocess.run(["gdbus", "call", "--session", "--timeout", "20", "-d", "org.gnome.Shell", "-o",
                        "/org/gnome/Shell", "-m", "org.gnome.Shell.Eval", "1"], capture_output=True, text=True)
    # GNOME Shell 48 also logs criticals for the session services a private bus lacks (its
    # calendar server, the accounts service's answers from python3-dbusmock): not ours.
    bad = [line for line in gn.shell_log().splitlines()
           if re.search(r"assertion|CRITICAL|:ERROR:|Failed to focus", line)
           and not re.search(r"GNOME Shell-CRITICAL \*\*: [0-9:.]+: (Gio\.DBusError|Could not get a proxy for user)",
                             line)]
    return r.returncode == 0, bad


def check_shell(after):
    answers, bad = shell_ok()
    if not answers:
        fail(f"GNOME Shell still runs after {after}:\n{gn.shell_log()[-3000:]}")
    print(f"ok: GNOME Shell still runs after {after}")
    check(not bad, f"and logged no assertion after {after}: {bad}")


def device_js(kind, body):
    """Runs body with `d`, the shell's virtual device of that kind (made once), and `t`, now."""
    return (f"(() => {{ const C = imports.gi.Clutter; const seat = C.get_default_backend().get_default_seat();"
            f" global._glimfenTest{kind} ??= seat.create_virtual_device(C.InputDeviceType.{kind}_DEVICE);"
            f" const d = global._glimfenTest{kind}; const t = imports.gi.GLib.get_monotonic_time(); {body}; return true; }})()")


def make_devices():
    """The virtual pointer and keyboard, made before their first use: the seat takes a moment
    to add a new device, and events sent before are lost."""
    for kind in ("POINTER", "KEYBOARD"):
        shell_eval(device_js(kind, "0"))
    time.sleep(1)


def click_at(x, y):
    shell_eval(device_js("POINTER", f"d.notify_absolute_motion(t, {x}, {y})"))
    time.sleep(0.2)
    shell_eval(device_js("POINTER", "d.notify_button(t, C.BUTTON_PRIMARY, C.ButtonState.PRESSED)"))
    time.sleep(0.08)
    shell_eval(device_js("POINTER", "d.notify_button(t, C.BUTTON_PRIMARY, C.ButtonState.RELEASED)"))


def press_escape():
    for state in ("PRESSED", "RELEASED"):
        shell_eval(device_js("KEYBOARD", f"d.notify_keyval(t, C.KEY_Escape, C.KeyState.{state})"))
        time.sleep(0.05)


def windows_js(title):
    return ("global.get_window_actors().map(a => a.meta_window)"
            f".filter(w => w.get_title() === {json.dumps(title)} && !w.is_override_redirect())")


def shown(title):
    """[stable sequence, content x, content y] of each window with that title, as the shell
    places it: a Wayland window's content starts at its frame (the program logs its own
    decoration's margins), an X11 window's at the client rectangle."""
    return shell_eval(windows_js(title) + ".map(w => { const f = w.get_frame_rect();"
                      " const c = w.frame_rect_to_client_rect(f);"
                      " return [w.get_stable_sequence(), w.get_client_type() === 0 ? f.x : c.x,"
                      " w.get_client_type() === 0 ? f.y : c.y]; })")


def items(title):
    """The last item log of the window with that title: {"margins", "size", "items"}."""
    last = None
    for m in re.finditer(r"view items (\{.*\})", program_log()):
        d = json.loads(m.group(1))
        if d["window"] == title:
            last = d
    return last


def place(title):
    """Where the window's content starts on the stage, once it shows and has logged its
    items for its present size."""
    def ready():
        w, log = shown(title), items(title)
        return len(w) == 1 and log is not None and w[0]
    check(wait_until(ready, 30), f"the window {title!r} shows: {shown(title)}")
    time.sleep(0.5)  # the last layout's log
    check(ready(), f"and still shows half a second later: {shown(title)}")
    seq, x, y = shown(title)[0]
    log = items(title)
    if SCENARIO == "fallback":
        return seq, x, y, log
    return seq, x + log["margins"][0], y + log["margins"][1], log


def control(title, name, nth=0):
    """The rectangle of the nth visible control with that accessible name, on the stage."""
    _, x, y, log = place(title)
    found = [i for i in log["items"] if i["name"] == name]
    check(len(found) > nth, f"{title!r} has a control named {name!r}: {[i['name'] for i in log['items']]}")
    rx, ry, rw, rh = found[nth]["rect"]
    check(rx >= 0 and ry >= 0 and rx + rw <= log["size"][0] and ry + rh <= log["size"][1],
          f"{name!r} lies inside its window {log['size']}: {found[nth]['rect']}")
    return x + rx, y + ry, rw, rh


def click(title, name, at=0.5, nth=0):
    """Clicks the control at `at` of its width (its middle unless told), vertically centred."""
    x, y, w, h = control(title, name, nth)
    click_at(x + max(1, min(w - 2, int(w * at))), y + h // 2)
    check_shell(f"clicking {name!r}")


def control_names(title):
    return [i["name"] for i in place(title)[3]["items"] if i["control"]]


def store():
    path = os.path.join(os.environ["XDG_CONFIG_HOME"], "glimfen-desktop", "desktop.json")
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def changes(key, before):
    return wait_until(lambda: store().get(key) != before, 10)


def focus():
    """The focus window: [title, pid, ours] (ours: one of the program's desktop windows)."""
    return shell_eval("(() => { const w = global.display.focus_window; return w ? [w.get_title(), w.get_pid(),"
                      " (w.get_title() || '').startsWith('glimfen-desktop-background') ||"
                      " (w.get_wm_class() === 'glimfen-desktop' && w.get_window_type() === 1)] : null; })()")


def check_focus_not_ours(after):
    time.sleep(0.5)
    f = focus()
    check(f is None or not f[2], f"the focus is not on a desktop window after {after}: {f}")


def close_window(title, seq):
    shell_eval(windows_js(title) + f".filter(w => w.get_stable_sequence() === {seq})"
               ".forEach(w => w.delete(global.get_current_time())) ?? true")
    check(wait_until(lambda: all(s != seq for s, _, _ in shown(title)), 15), f"the window {title!r} closes")
    check_shell(f"closing {title!r}")


def autostart():
    return os.path.exists(os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "glimfen-desktop.desktop"))


def open_panel():
    r = subprocess.run([PROGRAM, "--panel"], capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"--panel reaches the running program: {r.stderr}")
    return place(PANEL)[0]


def panel_rows(cover_pid):
    """Every row and control of the panel that keeps it open, then Escape."""
    seq = place(PANEL)[0]
    check_placement()
    gn.shot(f"panel-{SCENARIO}")
    # Two style tiles (all 24 are the same control), then every colour of the style.
    for style in ("Snow", "Aurora"):
        before = store().get("style")
        click(PANEL, style)
        check(changes("style", before), f"the tile {style!r} chose its style: {store().get('style')}")
    # The colours: the controls just before the first slider.
    log = place(PANEL)[3]["items"]
    first_slider = [i["name"] for i in log].index("Speed")
    swatches = []
    for i in reversed(log[:first_slider]):
        if not i["control"] or i["rect"][2] >= 40:
            break
        swatches.insert(0, i["name"])
    check(len(swatches) >= 2, f"the colours are offered: {swatches}")
    key = "palette." + store()["style"]
    for name in reversed(swatches):
        before = store().get(key)
        click(PANEL, name)
        check(changes(key, before), f"the colour {name!r} was chosen: {before} -> {store().get(key)}")
    # The sliders: a click at a quarter of the track moves each value.
    for name, key in (("Speed", "speed"), ("Brightness", "brightness"), ("Amount", "density")):
        before = store().get(key)
        click(PANEL, name, at=0.2)
        check(changes(key, before), f"the slider {name!r} set {key}: {before} -> {store().get(key)}")
    # The switches, each clicked on and off again (the pause switch is named for what it does).
    for names, key in ((["Breathe"] * 2, "breathe"), (["React to the mouse"] * 2, "mouse"),
                       (["Pause the background", "Start the background moving"], "paused")):
        for name in names:
            before = store().get(key)
            click(PANEL, name)
            check(changes(key, before), f"the switch {name!r} flipped {key}: {before} -> {store().get(key)}")
    if SCENARIO == "fallback":
        was = autostart()
        click(PANEL, "Start at Login")
        check(wait_until(lambda: autostart() != was, 10), f"Start at Login switched the login entry {'off' if was else 'on'}")
        click(PANEL, "Start at Login")
        check(wait_until(lambda: autostart() == was, 10), "and back")
    check(shown(PANEL) and shown(PANEL)[0][0] == seq, "the panel stays open through all of these")
    check_focus_not_ours("the panel's own controls")

    press_escape()
    check(wait_until(lambda: not shown(PANEL), 10), "Escape closes the panel")
    check_shell("Escape")
    check(wait_until(lambda: (focus() or [None, None])[1] == cover_pid, 10),
          f"and the focus goes back to the window that had it: {focus()}")
    if SCENARIO == "extension":
        # A click on the desktop, away from the panel and the other window, closes it too.
        open_panel()
        _, x, y, log = place(PANEL)
        w, h = log["size"]
        # A point of the first monitor's desktop outside the panel (the other window is on
        # the second monitor).
        spot = next((px, py) for px, py in ((1880, 1000), (40, 1000), (1880, 100), (40, 100))
                    if not (x - 10 <= px <= x + w + 10 and y - 10 <= py <= y + h + 10))
        click_at(*spot)
        check(wait_until(lambda: not shown(PANEL), 10), "a click on the desktop closes the panel")
        check_shell("a click on the desktop")
        check(wait_until(lambda: (focus() or [None, None])[1] == cover_pid, 10),
              f"and the focus goes back to the window that had it: {focus()}")


def check_placement():
    """The panel where GNOME puts its status menus: below the top bar, at the right of the
    primary monitor, 4 pixels in."""
    frame = shell_eval(windows_js(PANEL) + ".map(w => { const f = w.get_frame_rect(); return [f.x, f.y, f.width]; })")
    area = shell_eval("(() => { const a = Main.layoutManager.getWorkAreaForMonitor(Main.layoutManager.primaryIndex);"
                      " return [a.x, a.y, a.width, Main.layoutManager.panelBox.height]; })()")
    check(len(frame) == 1, f"one panel: {frame}")
    x, y, w = frame[0]
    ax, ay, aw, bar = area
    check(ay >= bar > 0, f"the free area starts below the top bar: {area}")
    # Through XWayland, Qt knows no free area on a screen of two monitors: the program asks
    # for 4 pixels below the screen's top, and mutter keeps the panel below the top bar.
    check(ay <= y <= ay + 6 and abs(x + w - (ax + aw - 4)) <= 2,
          f"the panel opens below the top bar at the primary monitor's right: {frame[0]} in {area}")


def extension_login_row():
    """With the extension, Start at Login is the extension's own state (it starts the
    program at login): off disables it, which ends its program, and writes no login entry."""
    check(shell_eval(f'Main.extensionManager.lookup("{gn.UUID}").stateObj?.retired') is True,
          "after Quit the extension let go of everything")
    check(gn.connections() == 0, f"and holds nothing: {gn.connections()}")
    # Started again from the menu (glimfen-desktop --panel): the extension starts its
    # program afresh, and the panel opens.
    started = time.monotonic()
    open_panel()
    check(wait_until(lambda: len(gn.running()) == 2 and len(gn.program_pids()) == 1, 60),
          f"the menu entry brings the extension's program back: {gn.frames()} {gn.program_pids()}")
    print(f"from the menu to the panel after Quit: {time.monotonic() - started:.1f} s")
    click(PANEL, "Start at Login")
    check(wait_until(lambda: gn.extension_state() != 1, 10), "Start at Login off disables the extension")
    check(wait_until(lambda: not gn.program_pids(), 15), f"which ends its program: {gn.program_pids()}")
    check(not autostart(), "and no login entry is written")
    check_shell("Start at Login")


def editor_rows():
    """The editor from its row: every screen, every edge, every slider, Back to Settings."""
    click(PANEL, "Edge Strips…")
    check(wait_until(lambda: shown(EDITOR), 20), "Edge Strips… opens the editor")
    check(wait_until(lambda: not shown(PANEL), 10), "and the panel goes")
    check(wait_until(lambda: (focus() or [""])[0] == EDITOR, 10), f"the editor has the focus: {focus()}")
    names = control_names(EDITOR)
    gn.shot(f"editor-{SCENARIO}")
    edges = [n for n in names if re.match(r"(Top|Bottom|Left|Right)\b", n)]
    check(len(edges) == 4, f"the editor offers the four edges: {names}")
    screens = [n for n in names if n not in edges and n not in ("Back to Settings", "Width", "Fade", "Darkness")]
    before_all = {k: v for k, v in store().items() if k.startswith("strips.")}
    for screen in screens or [None]:
        if screen:
            click(EDITOR, screen)
        for edge in edges:
            snapshot = json.dumps({k: v for k, v in store().items() if k.startswith("strips.")}, sort_keys=True)
            click(EDITOR, edge)
            check(wait_until(lambda: json.dumps({k: v for k, v in store().items() if k.startswith("strips.")},
                                                sort_keys=True) != snapshot, 10), f"the switch {edge!r} stored its strip")
            for slider in ("Width", "Fade", "Darkness"):
                snapshot = json.dumps({k: v for k, v in store().items() if k.startswith("strips.")}, sort_keys=True)
                click(EDITOR, slider, at=0.3)
                check(wait_until(lambda: json.dumps({k: v for k, v in store().items() if k.startswith("strips.")},
                                                    sort_keys=True) != snapshot, 10),
                      f"the {edge} strip's {slider} slider stored its value")
            click(EDITOR, edge)  # off again: one edge's sliders show at a time
    stored = {k for k in store() if k.startswith("strips.")} - set(before_all)
    check(len(stored) >= max(1, len(screens)), f"each screen's strips are stored: {stored}")
    check_focus_not_ours("the editor's controls")

    click(EDITOR, "Back to Settings")
    check(wait_until(lambda: shown(PANEL) and not shown(EDITOR), 20), "Back to Settings opens the panel, the editor goes")
    check_focus_not_ours("Back to Settings")


def window_rows(cover_pid):
    """The rows that open a window of their own, each from a freshly opened panel."""
    for row, title in (("Install Screen Saver…", None), ("Check for Updates…", PANEL)):
        panel = place(PANEL)[0] if shown(PANEL) else open_panel()
        before = {s for s, _, _ in shown(PANEL)} | {s for t in ("Screen saver installed", "Screen saver not installed")
                                                     for s, _, _ in shown(t)}
        click(PANEL, row)

        def opened():
            found = [(t, s) for t in ("Screen saver installed", "Screen saver not installed", PANEL)
                     for s, _, _ in shown(t) if s not in before]
            return found[0] if found else None
        check(wait_until(opened, 20), f"{row} opens its window")
        check(wait_until(lambda: all(s != panel for s, _, _ in shown(PANEL)), 10), f"and the panel goes after {row}")
        t, s = opened()
        check(title is None or t == title, f"{row} opened {t!r}")
        check_focus_not_ours(row)
        close_window(t, s)
        check(wait_until(lambda: (focus() or [None, None])[1] == cover_pid, 10),
              f"closing it gives the focus back to the window that had it: {focus()}")
        # As a person would, the panel is opened again once the focus has settled: on two
        # loaded cores a panel opened the moment a window closed was seen losing the focus
        # to the window that had it at once, and closing (XWayland; cause not found).
        check(wait_until(lambda: focus_steady(cover_pid, 1.0), 15), "and the focus stays there")


def focus_steady(pid, seconds):
    """The focus is on pid's window, and still is `seconds` later."""
    if (focus() or [None, None])[1] != pid:
        return False
    time.sleep(seconds)
    return (focus() or [None, None])[1] == pid


def quit_row(process, cover_pid):
    open_panel()
    click(PANEL, "Quit Glimfen Desktop")
    check(wait_until(lambda: not gn.program_pids(), 20), f"Quit ends the program: {gn.program_pids()}")
    if process:
        check(process.wait_exit(10) == 0, "with exit status 0")
    time.sleep(2)
    check_shell("Quit")
    check(not gn.program_pids(), "the extension does not start it again")
    check(wait_until(lambda: (focus() or [None, None])[1] == cover_pid, 10),
          f"the focus is back on the window that had it: {focus()}")


def extension_row():
    """Through XWayland: "Use the GNOME Shell Extension" enables it, and its program takes over."""
    process = gt.Desktop(PROGRAM, style=None,
                         env={"QT_LOGGING_RULES": "glimfen.desktop.frames.debug=true;glimfen.views.items.debug=true;glimfen.panel.focus.debug=true"})
    global program_log
    program_log = process.text
    try:
        check(wait_until(lambda: len(process.frames()) == 2, 40), f"started again: {process.frames()}")
        open_panel()
        click(PANEL, "Use the GNOME Shell Extension")
        check(wait_until(lambda: gn.extension_state() == 1, 20), "the row enables the extension")
        check(process.wait_exit(30) == 0, "the XWayland instance makes way")
        check(wait_until(lambda: len(gn.running()) == 2, 60), f"the extension's program runs: {gn.frames()}")
        check_shell("the extension taking over")
        check_focus_not_ours("the extension taking over")
    finally:
        if process.alive():
            process.stop()


def main():
    global SCENARIO, PROGRAM, COVER, program_log
    SCENARIO, PROGRAM, COVER = gt.arguments(__doc__, 3, ["extension", "fallback"])
    gn.PROGRAM = PROGRAM
    make_devices()
    process = None
    if SCENARIO == "extension":
        check(wait_until(lambda: len(gn.running()) == 2, 60), f"the extension's program runs: {gn.frames()}")
        program_log = gn.shell_log
    else:
        process = gt.Desktop(PROGRAM, style="aurora",
                             env={"QT_LOGGING_RULES": "glimfen.desktop.frames.debug=true;glimfen.views.items.debug=true;glimfen.panel.focus.debug=true"})
        program_log = process.text
        check(wait_until(lambda: len(process.frames()) == 2, 40), f"frames on both monitors: {process.frames()}")
        check_x11_windows()
    cover = gt.Process([COVER, "Meta-1", "normal"],
                       env={"QT_QPA_PLATFORM": "wayland"}, name="cover")
    try:
        check(wait_until(lambda: (focus() or [None, None])[1] == cover.pid, 20), f"another program's window has the focus: {focus()}")
        open_panel()
        check_focus_not_ours("opening the panel")
        panel_rows(cover.pid)
        open_panel()
        editor_rows()
        window_rows(cover.pid)
        quit_row(process, cover.pid)
        if SCENARIO == "fallback":
            extension_row()
        else:
            extension_login_row()
    finally:
        cover.kill()
        cover.wait()
        if process and process.alive():
            process.stop()
    print(f"gnome panel {SCENARIO}: ok")


def check_x11_windows():
    """Through XWayland the desktop windows say they take no focus: no input in WM_HINTS, no
    WM_TAKE_FOCUS."""
    ids = [w for w in run("xdotool", "search", "--class", "glimfen-desktop").split()
           if "_NET_WM_WINDOW_TYPE_DESKTOP" in run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE", check_rc=False)]
    check(len(ids) == 2, f"two desktop windows: {ids}")
    for w in ids:
        props = run("xprop", "-id", w, "WM_HINTS", "WM_PROTOCOLS")
        check("input or input focus: False" in props, f"{w} takes no input focus: {props}")
        check("WM_TAKE_FOCUS" not in props, f"{w} offers no WM_TAKE_FOCUS: {props}")


if __name__ == "__main__":
    main()
