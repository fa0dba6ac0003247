#!/usr/bin/python3
"""The package's removal script gives Plasma users their image wallpaper back.

Runs debian/postrm as dpkg would, in a private mount namespace whose /etc/passwd and
/etc/group list two users with folders of the test's own: one whose Plasma layout shows
our wallpaper plugin, one whose layout does not. Needs root (runuser, unshare).

    postrm_test.py POSTRM
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

from glimfen_test import check

LAYOUT = """[ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][1]
activityId=7c1d
formfactor=0
location=0
plugin=org.kde.plasma.folder
wallpaperplugin=com.glimfen.desktop

[Containments][1][Wallpaper][com.glimfen.desktop][General]
wallpaperplugin=com.glimfen.desktop

[Containments][2]
formfactor=2
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][3]
plugin=org.kde.plasma.folder
wallpaperplugin=com.glimfen.desktop
"""
# Only the desktops' lines change; the plugin's own settings group stays as it was.
RESTORED = (LAYOUT.replace("location=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=com.glimfen.desktop",
                           "location=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image")
            .replace("[Containments][3]\nplugin=org.kde.plasma.folder\nwallpaperplugin=com.glimfen.desktop",
                     "[Containments][3]\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image"))
OTHER = "[Containments][1]\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n"


def main(postrm):
    if os.geteuid() != 0:
        print("skipped: needs root")
        sys.exit(77)
    tmp = tempfile.mkdtemp(prefix="glimfen-postrm-")
    os.chmod(tmp, 0o755)
    try:
        users = {"chose": (3001, LAYOUT), "other": (3002, OTHER)}
        passwd = ["root:x:0:0:root:/root:/bin/sh"]
        group = ["root:x:0:"]
        layouts = {}
        for name, (uid, text) in users.items():
            home = os.path.join(tmp, name)
            config = os.path.join(home, ".config")
            os.makedirs(config)
            layout = os.path.join(config, "plasma-org.kde.plasma.desktop-appletsrc")
            with open(layout, "w") as f:
                f.write(text)
            os.chmod(layout, 0o640)
            for path in (home, config, layout):
                os.chown(path, uid, uid)
            passwd.append(f"{name}:x:{uid}:{uid}::{home}:/bin/sh")
            group.append(f"{name}:x:{uid}:")
            layouts[name] = layout
        with open(os.path.join(tmp, "passwd"), "w") as f:
            f.write("\n".join(passwd) + "\n")
        with open(os.path.join(tmp, "group"), "w") as f:
            f.write("\n".join(group) + "\n")

        def run(action):
            script = (f"mount --bind {tmp}/passwd /etc/passwd && mount --bind {tmp}/group /etc/group && "
                      f"exec sh {postrm} {action}")
            return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script],
                                  capture_output=True, text=True, timeout=60)

        def read(name):
            with open(layouts[name]) as f:
                return f.read()

        before = {name: os.stat(layout) for name, layout in layouts.items()}
        r = run("upgrade")
        check(r.returncode == 0, "an upgrade runs cleanly: " + r.stderr.strip())
        check(read("chose") == LAYOUT and os.stat(layouts["chose"]).st_ino == before["chose"].st_ino,
              "an upgrade leaves the layouts alone")

        r = run("remove")
        check(r.returncode == 0 and r.stderr == "", "removal runs cleanly: " + r.stderr.strip())
        check(read("chose") == RESTORED, "every desktop showing our plugin gets Plasma's image wallpaper")
        after = os.stat(layouts["chose"])
        check(after.st_uid == 3001 and after.st_gid == 3001, "the layout stays its owner's")
        check(stat.S_IMODE(after.st_mode) == 0o640, "with its mode")
        check(os.listdir(os.path.dirname(layouts["chose"])) == ["plasma-org.kde.plasma.desktop-appletsrc"],
              "and nothing left beside it")
        other = os.stat(layouts["other"])
        check(read("other") == OTHER and other.st_ino == before["other"].st_ino,
              "a layout without our plugin is left alone")

        r = run("purge")
        check(r.returncode == 0 and read("chose") == RESTORED, "a purge after the removal changes nothing more")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
