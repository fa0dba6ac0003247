#!/usr/bin/python3
"""Checks a built .deb (scripts/package runs it; it is not part of the suite, since building
the package takes long): lintian reports no error and no warning left unexplained, the
package's files are the installed layout under /usr (plus the Debian documents), and the
programs run from the package unpacked into a temporary root.

    package_check.py GLIMFEN_DESKTOP.deb
"""

import os
import re
import subprocess
import sys
import tempfile

from glimfen_test import arguments, check, style_ids
from install_session import expected_files


def number(text):
    m = re.search(r"\d+\.\d+\.\d+", text)
    return m.group(0) if m else None


def main(deb):
    r = subprocess.run(["lintian", "--fail-on", "error,warning", "--info", deb], capture_output=True, text=True)
    print(r.stdout.strip())
    check(r.returncode == 0, "lintian: no error and no warning")

    listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True).stdout
    files = set()
    for line in listing.splitlines():
        kind, path = line[0], line.split()[5].lstrip(".").lstrip("/")
        if kind != "d":
            files.add(path)
    # The manual pages are compressed by the package build; the Debian documents are its own.
    # The Plasma plugin's QML module goes to Qt's QML folder, as Qt names it.
    qml = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_QML"], capture_output=True, text=True,
                         check=True).stdout.strip()
    check(qml.startswith("/usr/"), f"Qt's QML folder is under /usr: {qml}")
    with tempfile.TemporaryDirectory(prefix="glimfen-deb.") as root:
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        styles = style_ids(os.path.join(root, "usr/bin/glimfen-render"))
    want = {("usr/" + f + (".gz" if f.startswith("share/man/") else ""))
            for f in expected_files(styles, os.path.relpath(qml, "/usr"))}
    want |= {"usr/share/doc/glimfen-desktop/copyright", "usr/share/doc/glimfen-desktop/changelog.gz"}
    check(files == want, f"the package holds the layout (missing {sorted(want - files)}, extra {sorted(files - want)})")

    fields = subprocess.run(["dpkg-deb", "--field", deb, "Depends", "Recommends"], capture_output=True, text=True,
                            check=True).stdout
    for name in ("qml6-module-qtquick-controls", "qml6-module-qtwebengine", "libqt6webenginecore6-bin",
                 "qt6-qpa-plugins", "xscreensaver-gl"):
        check(re.search(rf"\b{re.escape(name)}\b", fields), f"the package asks for {name}")

    with tempfile.TemporaryDirectory(prefix="glimfen-deb.") as root:
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        usr = os.path.join(root, "usr")
        version = subprocess.run([os.path.join(usr, "bin/glimfen-desktop"), "--version"], capture_output=True,
                                 text=True)
        check(version.returncode == 0 and version.stdout.strip(), f"glimfen-desktop --version: {version.stdout.strip()}")
        png = os.path.join(root, "snow.png")
        env = {k: v for k, v in os.environ.items() if k != "GLIMFEN_SHADERS"}
        r = subprocess.run([os.path.join(usr, "bin/glimfen-render"), "render", "--style", "snow", "--size", "320x200",
                            "--time", "1", "--out", png], capture_output=True, text=True, cwd=root, env=env)
        check(r.returncode == 0 and os.path.getsize(png) > 1000,
              f"glimfen-render from the unpacked package draws with its shader source ({r.stderr.strip()})")
        for saver in ("libexec/glimfen-desktop/saver/glimfen-saver", "libexec/xscreensaver/glimfen-saver"):
            r = subprocess.run([os.path.join(usr, saver), "--version"], capture_output=True, text=True)
            check(r.returncode == 0 and number(r.stdout) == number(version.stdout), f"{saver} --version: {r.stdout.strip()}")
        with open(os.path.join(usr, "libexec/glimfen-desktop/saver/VERSION")) as f:
            check(f.read().strip() == number(version.stdout), "the saver folder's VERSION is the package's program version")
        xml = os.path.join(usr, "share/xscreensaver/config/glimfen-saver.xml")
        r = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "xscreensaver_mode_test.py"), xml,
                            os.path.join(usr, "libexec/xscreensaver/glimfen-saver"),
                            os.path.join(usr, "share/glimfen-desktop/thumbs")], capture_output=True, text=True)
        check(r.returncode == 0, f"the packaged mode description matches the packaged saver ({r.stderr.strip()})")


if __name__ == "__main__":
    main(*arguments(__doc__, 1))
    print("PASS")
