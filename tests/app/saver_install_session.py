#!/usr/bin/python3
"""The screen-saver installer end to end, in a real X session (Xvfb + openbox, started by
tests/x_session.sh), as an unprivileged user with a home of its own (XScreenSaver runs no
display mode as root: as root this runs everything as "glimfen-test", made by
scripts/setup).

    saver_install_session.py SCENARIO GLIMFEN_DESKTOP GLIMFEN_RENDER

The running program installs the saver from its panel, driven from the keyboard as a
person would: the "Install Screen Saver…" row sits between "Edge Strips…" and "Check for
Updates…". Then the real XScreenSaver runs the installed glimfen-saver.

Scenarios:
  created  no ~/.xscreensaver: the installer makes one holding only its list; XScreenSaver,
           started afterwards, runs the installed saver as its first entry and a stock
           mode as its second (it adds its own after the user's list).
  edited   a ~/.xscreensaver as XScreenSaver 6.06 writes it and XScreenSaver already
           running: the file gains exactly one entry; once the user picks it (mode one,
           selected = its index), --activate runs the installed saver.
  noxss    no XScreenSaver on the PATH: the saver is copied anyway, no ~/.xscreensaver is
           made, and the alert says XScreenSaver is not installed.
  later    installed without XScreenSaver, which comes afterwards: the next launch adds the
           entry to the user's list, once; after the user removed it (as XScreenSaver's
           dialog saves the list) the launch after that leaves it out.
GLIMFEN_SAVER_SHOT_DIR, when set, keeps the screenshots (the alert, the saver).
"""

import json
import os
import shutil
import subprocess
import tempfile
import time

import glimfen_test as gt
from glimfen_test import Styles, arguments, check, fail, processes_running, run, screenshot, wait_until, windows

HERE = os.path.dirname(os.path.abspath(__file__))

PANEL = "^Glimfen Desktop$"
ALERT = "^Screen saver installed$"
FIXTURE = os.path.join(HERE, "fixtures", "xscreensaver", "written-by-6.06")
# From the panel's first control: the pause switch, 24 style tiles, the two colour swatches
# of "snow", three sliders, two switches, "Edge Strips…", then the saver's row.
TABS_TO_SAVER_ROW = 1 + 24 + 2 + 3 + 2 + 1 + 1


class Session:
    def __init__(self, tmp, program, xscreensaver_on_path=True):
        self.tmp = tmp
        self.program = program
        self.user = gt.test_user()
        self.home = os.path.join(tmp, "home")
        self.config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(self.config, "glimfen-desktop"))
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        empty = os.path.join(tmp, "empty-bin")
        os.mkdir(empty)
        # The desktop's style fixes the panel's controls (snow has two colour swatches).
        with open(os.path.join(self.config, "glimfen-desktop", "desktop.json"), "w") as f:
            json.dump({"style": "snow"}, f)
        os.chmod(tmp, 0o755)
        self.give(self.home)
        self.env = {
            "HOME": self.home,
            "USER": self.user.pw_name,
            "LOGNAME": self.user.pw_name,
            "DISPLAY": os.environ["DISPLAY"],
            "PATH": "/usr/local/bin:/usr/bin:/bin" if xscreensaver_on_path else empty,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": runtime,
            # No session bus of its own: the program keeps to one instance with a lock file.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "no-bus"),
            "QT_QPA_PLATFORM": "xcb",
        }
        self.as_user = ["runuser", "-u", self.user.pw_name, "--"] if os.getuid() == 0 else []
        self.procs = []
        # A tree under root's own home (mode 700) is out of the test user's reach.
        if subprocess.run(self.as_user + ["test", "-x", program]).returncode != 0:
            fail(f"{self.user.pw_name} cannot run {program}: run the suite from a folder other users can read")

    def give(self, path):
        gt.give(path, self.user)

    def command(self, *args, env=None):
        e = dict(self.env, **(env or {}))
        return self.as_user + ["env", "-i"] + [f"{k}={v}" for k, v in e.items()] + list(args)

    def start(self, name, *args, env=None):
        log_path = os.path.join(self.tmp, name + ".log")
        p = subprocess.Popen(self.command(*args, env=env), stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        p.log_path = log_path
        self.procs.append(p)
        return p

    def log(self, p):
        with open(p.log_path) as f:
            return f.read()

    def xscreensaver(self, *args):
        return subprocess.run(self.command("xscreensaver-command", *args), capture_output=True, text=True)

    def start_xscreensaver(self):
        p = self.start("xscreensaver", "xscreensaver", "--no-splash", "--verbose")
        check(wait_until(lambda: self.xscreensaver("-time").returncode == 0, timeout=20),
              "XScreenSaver runs as " + self.user.pw_name)
        self.daemon = p
        return p

    def stop_all(self):
        if getattr(self, "daemon", None):
            self.xscreensaver("-exit")
        for p in reversed(self.procs):
            gt.end(p)


def keep(path, name):
    folder = os.environ.get("GLIMFEN_SAVER_SHOT_DIR")
    if folder and os.path.exists(path):
        shutil.copy(path, os.path.join(folder, name))


def install_from_panel(s, shot_name):
    """Opens the panel, reaches the saver row with Tab, presses Space; returns the alert."""
    desktop = s.start("desktop", s.program, "--panel",
                      env={"QT_LOGGING_RULES": "glimfen.installer.debug=true"})
    check(wait_until(lambda: windows(PANEL), 20), "--panel opens the panel")
    panel = windows(PANEL)[0]
    run("xdotool", "windowactivate", "--sync", panel, check_rc=False)
    time.sleep(1.0)
    run("xdotool", "key", "--delay", "150", *(["Tab"] * TABS_TO_SAVER_ROW), "space")
    alert = wait_until(lambda: windows(ALERT), 20)
    check(alert, "Space on \"Install Screen Saver…\" shows the alert" + ("" if alert else ":\n" + s.log(desktop)))
    check(not windows(PANEL), "and the panel has closed")
    time.sleep(0.5)
    shot = os.path.join(s.tmp, shot_name)
    check(screenshot(alert[0], shot), "the alert can be photographed")
    keep(shot, shot_name)
    return desktop, alert[0]


def dismiss(alert):
    run("xdotool", "windowactivate", "--sync", alert, check_rc=False)
    run("xdotool", "key", "Escape")
    check(wait_until(lambda: not windows(ALERT), 10), "Esc closes the alert (Later)")


def check_installed(s, saver_folder):
    installed = os.path.join(s.home, ".local", "share", "glimfen-desktop", "saver")
    program = os.path.join(installed, "glimfen-saver")
    check(os.access(program, os.X_OK), "the saver is copied into the user's data folder")
    with open(os.path.join(installed, "VERSION")) as a, open(os.path.join(saver_folder, "VERSION")) as b:
        check(a.read() == b.read(), "with the program's VERSION")
    check(os.path.isfile(os.path.join(installed, "resources", "shaders", "Shaders.glsl")), "and its resources")
    check(os.stat(program).st_uid == s.user.pw_uid, "owned by the user")
    def saver_wanted():
        try:
            with open(os.path.join(s.config, "glimfen-desktop", "desktop.json")) as f:
                return json.load(f).get("saverWanted")
        except (OSError, ValueError):
            return None
    # The store writes a moment after the change: the file is read until it holds the key.
    check(wait_until(saver_wanted, 10) is True, "\"saverWanted\" is stored")
    return program


def run_saver(s, program, styles, how, shot_name):
    r = s.xscreensaver(*how)
    if r.returncode != 0:
        fail(f"xscreensaver-command {' '.join(how)}: {r.stderr}{s.log(s.daemon)}")
    pids = wait_until(lambda: processes_running(lambda e: e == program), timeout=20)
    check(pids, f"{' '.join(how)} runs the installed glimfen-saver" + ("" if pids else ":\n" + s.log(s.daemon)))
    shot = os.path.join(s.tmp, shot_name)
    check(wait_until(lambda: screenshot("root", shot) and styles.shows(shot, "aurora"), timeout=20, step=0.5),
          f"the screen shows its style, aurora (colours nearest {styles.nearest(shot)})")
    keep(shot, shot_name)
    s.xscreensaver("--deactivate")
    check(wait_until(lambda: not processes_running(lambda e: e == program), timeout=10), "--deactivate ends it")


def one_insertion(before, after):
    head = 0
    while head < len(before) and before[head] == after[head]:
        head += 1
    tail = len(before) - head
    return len(after) > len(before) and after[len(after) - tail:] == before[head:], after[head:len(after) - tail]


def scenario_created(s, saver_folder, styles):
    desktop, alert = install_from_panel(s, "saver-alert-xscreensaver.png")
    program = check_installed(s, saver_folder)
    listing = os.path.join(s.home, ".xscreensaver")
    with open(listing) as f:
        text = f.read()
    check(text.startswith("programs:") and text.count("\\n") == 1 and f'"Glimfen Desktop"' in text
          and f"{program} --root" in text and "GL:" in text,
          f"~/.xscreensaver is made holding only the list with the entry:\n{text}")
    dismiss(alert)

    s.start_xscreensaver()
    run_saver(s, program, styles, ["--select", "1"], "saver-created-select-1.png")
    # The second entry is the first of XScreenSaver's own, added after the user's list.
    r = s.xscreensaver("--select", "2")
    check(r.returncode == 0, "--select 2 is accepted")
    stock = wait_until(lambda: processes_running(lambda e: e.startswith("/usr/libexec/xscreensaver/")
                                                 and "xscreensaver-" not in os.path.basename(e)), timeout=20)
    check(stock, "--select 2 runs a stock display mode" + ("" if stock else ":\n" + s.log(s.daemon)))
    check(not processes_running(lambda e: e == program), "and not glimfen-saver")
    s.xscreensaver("--deactivate")


def scenario_edited(s, saver_folder, styles):
    listing = os.path.join(s.home, ".xscreensaver")
    with open(FIXTURE) as f:
        before = f.read()
    with open(listing, "w") as f:
        f.write(before)
    os.chown(listing, s.user.pw_uid, s.user.pw_gid)
    s.start_xscreensaver()
    time.sleep(1.5)  # XScreenSaver tells changes by the file's time, in whole seconds

    desktop, alert = install_from_panel(s, "saver-alert-edited.png")
    program = check_installed(s, saver_folder)
    with open(listing) as f:
        after = f.read()
    inserted, added = one_insertion(before, after)
    check(inserted and added.count("Glimfen Desktop") == 1 and added.count("\\n") == 1,
          f"~/.xscreensaver gains exactly one entry, every other byte kept: {added!r}")
    dismiss(alert)

    # The user picks it in XScreenSaver's settings: mode one, selected = its index (after
    # the file's nine entries), written as the settings program writes (new file, rename).
    picked = after.replace("selected:\t4\n", "selected:\t9\n")
    check(picked != after, "the file has the selection line")
    time.sleep(1.1)
    temp = listing + ".tmp"
    with open(temp, "w") as f:
        f.write(picked)
    os.chown(temp, s.user.pw_uid, s.user.pw_gid)
    os.rename(temp, listing)
    time.sleep(1.0)
    run_saver(s, program, styles, ["--activate"], "saver-edited-activate.png")


def scenario_noxss(s, saver_folder, styles):
    desktop, alert = install_from_panel(s, "saver-alert-no-xscreensaver.png")
    check_installed(s, saver_folder)
    check(not os.path.exists(os.path.join(s.home, ".xscreensaver")), "no ~/.xscreensaver is made")
    dismiss(alert)


def scenario_later(s, saver_folder, styles):
    desktop, alert = install_from_panel(s, "saver-alert-no-xscreensaver.png")
    program = check_installed(s, saver_folder)
    dismiss(alert)
    listing = os.path.join(s.home, ".xscreensaver")
    check(not os.path.exists(listing), "no ~/.xscreensaver is made without XScreenSaver")
    desktop.terminate()
    desktop.wait(10)

    def save_list(text):
        # As XScreenSaver saves it: a new file renamed over the old.
        temp = listing + ".tmp"
        with open(temp, "w") as f:
            f.write(text)
        os.chown(temp, s.user.pw_uid, s.user.pw_gid)
        os.rename(temp, listing)

    def launch(name):
        p = s.start(name, s.program, "--panel")
        # The launch's saver refresh runs before the panel opens.
        check(wait_until(lambda: windows(PANEL), 20), f"{name}: --panel opens the panel")
        p.terminate()
        p.wait(10)
        with open(listing) as f:
            return f.read()

    s.env["PATH"] = "/usr/local/bin:/usr/bin:/bin"
    mine = "mode: one\nselected: 0\nprograms: \\\n  maze -root \\n\\\n\n"
    save_list(mine)
    text = launch("desktop-later")
    check(text.startswith(mine[:-1]) and text.count(program) == 1 and "\"Glimfen Desktop\"" in text,
          f"the launch adds the entry to the user's list, keeping it:\n{text}")
    check(launch("desktop-again") == text, "the next launch adds nothing more")
    save_list(mine)
    check(launch("desktop-removed") == mine, "an entry the user removed stays removed")


SCENARIOS = {"created": scenario_created, "edited": scenario_edited, "noxss": scenario_noxss,
             "later": scenario_later}


def main():
    scenario, program, render_tool = arguments(__doc__, 3, SCENARIOS)
    saver_folder = os.path.join(os.path.dirname(os.path.dirname(program)), "saver")
    with tempfile.TemporaryDirectory(prefix="glimfen-install-") as tmp:
        s = Session(tmp, program, xscreensaver_on_path=scenario not in ("noxss", "later"))
        styles = Styles(render_tool, tmp) if scenario not in ("noxss", "later") else None
        try:
            SCENARIOS[scenario](s, saver_folder, styles)
        finally:
            s.stop_all()
            for pid in processes_running(lambda e: e.startswith(s.home)):
                os.kill(pid, 9)
    print("PASS")


if __name__ == "__main__":
    main()
