#!/usr/bin/python3
"""glimfen-saver run by the real XScreenSaver, in a real X session (Xvfb + openbox, started
by tests/x_session.sh).

    xscreensaver_test.py SAVER_FOLDER GLIMFEN_RENDER

XScreenSaver runs no hack as root, so as root this runs it as the unprivileged user
"glimfen-test" (made by scripts/setup), otherwise as the current user. Its HOME is a
temporary folder holding a copy of the saver folder (program, VERSION, resources/) and a
~/.xscreensaver whose programs list is the one entry
    GL: "Glimfen Desktop" <copied program> --root
`xscreensaver-command --activate` must run the copied glimfen-saver on XScreenSaver's
window with the style shown on the screen, `--deactivate` must end it, and a style stored
in saver.json must show at the next activation.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from glimfen_test import Styles, check, fail, give, processes_running, screenshot, test_user, wait_exit, wait_until


def saver_pids(program):
    """Processes running the copied program."""
    return processes_running(lambda exe: exe == program)


def threads_of(pids):
    """What each thread of these processes is doing: its name, state and kernel wait."""
    lines = []
    for pid in pids:
        try:
            tids = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/stat") as f:
                    stat = f.read()
                with open(f"/proc/{pid}/task/{tid}/wchan") as f:
                    wchan = f.read().strip()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            state = stat[stat.rindex(")") + 2:].split()[0]
            lines.append(f"  pid {pid} thread {tid} {name}: {state} {wchan}")
    return "\n".join(lines) + "\n"


def main():
    saver_folder, render_tool = sys.argv[1:3]
    user = test_user()

    with tempfile.TemporaryDirectory(prefix="glimfen-xscreensaver-") as tmp:
        styles = Styles(render_tool, tmp)
        home = os.path.join(tmp, "home")
        folder = os.path.join(home, "saver")
        os.makedirs(home)
        os.mkdir(folder)
        for name in ("glimfen-saver", "VERSION"):
            shutil.copy2(os.path.join(saver_folder, name), folder)
        shutil.copytree(os.path.join(saver_folder, "resources"), os.path.join(folder, "resources"))
        program = os.path.join(folder, "glimfen-saver")
        with open(os.path.join(home, ".xscreensaver"), "w") as f:
            f.write("mode:\t\tone\n"
                    "selected:\t0\n"
                    "timeout:\t1:00:00\n"
                    "lock:\t\tFalse\n"
                    "splash:\t\tFalse\n"
                    "fade:\t\tFalse\n"
                    "unfade:\t\tFalse\n"
                    f'programs:\tGL: "Glimfen Desktop" {program} --root \\n\n')
        config = os.path.join(home, ".config")
        runtime = os.path.join(home, "run")
        os.makedirs(os.path.join(config, "glimfen-desktop"))
        os.mkdir(runtime, 0o700)
        os.chmod(tmp, 0o755)
        give(home, user)

        env = {
            "HOME": home,
            "USER": user.pw_name,
            "LOGNAME": user.pw_name,
            "DISPLAY": os.environ["DISPLAY"],
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "XDG_CONFIG_HOME": config,
            "XDG_RUNTIME_DIR": runtime,
            "QT_LOGGING_RULES": "glimfen.saver.frames.debug=true",
        }
        as_user = ["runuser", "-u", user.pw_name, "--"] if os.getuid() == 0 else []
        log_path = os.path.join(tmp, "xscreensaver.log")
        log = open(log_path, "w")
        daemon = subprocess.Popen(as_user + ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
                                  ["xscreensaver", "--no-splash", "--verbose"],
                                  stdout=log, stderr=subprocess.STDOUT)

        def command(*args):
            return subprocess.run(as_user + ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
                                  ["xscreensaver-command", *args], capture_output=True, text=True)

        def log_text():
            return open(log_path).read()

        try:
            check(wait_until(lambda: command("-time").returncode == 0, timeout=20),
                  "XScreenSaver runs as " + user.pw_name)

            def activation(style, shot_name):
                r = command("--activate")
                if r.returncode != 0:
                    fail("xscreensaver-command --activate: " + r.stderr + log_text())
                pids = wait_until(lambda: saver_pids(program), timeout=20)
                check(pids, "--activate runs the copied glimfen-saver" + ("" if pids else ":\n" + log_text()))
                shot = os.path.join(tmp, shot_name)

                def shows():
                    return screenshot("root", shot) and styles.shows(shot, style)
                check(wait_until(shows, timeout=20, step=0.5),
                      f"the screen shows {style} (colours nearest {styles.nearest(shot)})")
                # Where a person wants to look at the screen: GLIMFEN_SAVER_SHOT_DIR keeps a copy.
                keep = os.environ.get("GLIMFEN_SAVER_SHOT_DIR")
                if keep:
                    shutil.copy(shot, os.path.join(keep, shot_name))
                r = command("--deactivate")
                if r.returncode != 0:
                    fail("xscreensaver-command --deactivate: " + r.stderr)
                ended = wait_until(lambda: not saver_pids(program), timeout=10)
                check(ended, "--deactivate ends glimfen-saver" + ("" if ended else ":\n" + threads_of(saver_pids(program)) +
                                                                   log_text()))
                stops = log_text().count("glimfen-saver: stopping: SIGTERM")
                check(stops == activations[0] + 1, "it stopped on XScreenSaver's SIGTERM")
                activations[0] += 1

            activations = [0]

            activation("aurora", "xscreensaver-aurora.png")
            check("with GLX on visual" in log_text(), "the saver draws with GLX into XScreenSaver's window")

            stored = os.path.join(config, "glimfen-desktop", "saver.json")
            with open(stored, "w") as f:
                json.dump({"style": "contour", "palette": "own", "speed": 0.9, "brightness": 0.9}, f)
            os.chown(stored, user.pw_uid, user.pw_gid)
            activation("contour", "xscreensaver-contour.png")
        finally:
            command("-exit")
            wait_exit(daemon, 10)
            for pid in saver_pids(program):
                os.kill(pid, 9)


if __name__ == "__main__":
    main()
