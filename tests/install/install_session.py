#!/usr/bin/python3
"""The installed layout, checked on a real `cmake --install` into a staging folder outside
the build tree, with every program started from another working directory.

    install_session.py SCENARIO BUILD_DIR TEST_WINDOW

layout:  the staged files are exactly the layout the package ships (programs, saver
         folder, resources, menu entries, AppStream description, icons, the XScreenSaver
         hack and its mode description); desktop-file-validate and appstreamcli pass.
run:     (in x_session.sh) the staged glimfen-desktop shows the desktop and opens the
         panel; the staged glimfen-render writes a picture; the staged saver folder,
         copied elsewhere, draws, and so does XScreenSaver's link to it.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

import glimfen_test as gt
from glimfen_test import check, fail, run, screenshot, spread, wait_until

BUILD = WINDOW_HELPER = None
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
PANEL_SYMBOLS = ["arrow.down.circle", "checkmark", "chevron.left", "moon.stars", "power.circle", "power",
                 "rectangle.lefthalf.inset.filled", "glimfen-desktop", "glimfen-desktop-symbolic"]


def expected_files(style_ids, qml_dir=None):
    """The installed files under the prefix, with a thumbnail for each of style_ids (what
    the installed glimfen-render styles lists); qml_dir: Qt's QML folder under it (by
    default the one the build was configured with)."""
    files = {
        "bin/glimfen-desktop", "bin/glimfen-render", "lib/glimfen-desktop/glimfen-desktop-web.so",
        "lib/glimfen-desktop/glimfen-desktop-views.so", "lib/glimfen-desktop/glimfen-desktop-updates.so",
        "libexec/glimfen-desktop/saver/glimfen-saver",
        "libexec/glimfen-desktop/saver/VERSION",
        "libexec/glimfen-desktop/saver/resources/shaders/Shaders.glsl",
        "libexec/xscreensaver/glimfen-saver",
        "share/glimfen-desktop/shaders/Shaders.glsl",
        "share/glimfen-desktop/engine/engine.html", "share/glimfen-desktop/engine/engine.js",
        "share/glimfen-desktop/engine/styles.js", "share/glimfen-desktop/engine/engine.css",
        "share/applications/glimfen-desktop.desktop",
        "share/applications/glimfen-desktop-saver.desktop",
        "share/metainfo/com.glimfen.desktop.metainfo.xml",
        "share/icons/hicolor/scalable/apps/glimfen-desktop.svg",
        "share/icons/hicolor/symbolic/apps/glimfen-desktop-symbolic.svg",
        "share/xscreensaver/config/glimfen-saver.xml",
        "share/man/man1/glimfen-desktop.1", "share/man/man1/glimfen-render.1", "share/man/man6/glimfen-saver.6",
        "share/gnome-shell/extensions/glimfen-desktop@glimfen.com/metadata.json",
        "share/gnome-shell/extensions/glimfen-desktop@glimfen.com/extension.js",
    }
    files |= {f"share/glimfen-desktop/thumbs/style-{s}.jpg" for s in style_ids}
    files |= {f"share/icons/hicolor/{n}x{n}/apps/glimfen-desktop.png" for n in ICON_SIZES}
    files |= {f"share/glimfen-desktop/icons/{s}.svg" for s in PANEL_SYMBOLS}
    # The Plasma wallpaper plugin: its package, and its QML module in Qt's QML folder.
    wallpaper = "share/plasma/wallpapers/com.glimfen.desktop/"
    files |= {wallpaper + "metadata.json"} | {wallpaper + "contents/ui/" + f for f in ("main.qml", "Coverage.qml", "config.qml")}
    module = (qml_dir or qml_install_dir()) + "/com/glimfen/wallpaper/"
    files |= {module + "libglimfen_wallpaper.so", module + "qmldir"}
    return files


def qml_install_dir():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("GLIMFEN_QML_INSTALL_DIR:"):
                return line.split("=", 1)[1].strip()
    fail("the build names no QML install folder (GLIMFEN_QML_INSTALL_DIR)")


def stage(into):
    r = subprocess.run(["cmake", "--install", BUILD, "--prefix", into], capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"cmake --install exited {r.returncode}: {r.stderr}")
    return into


def staged_files(root):
    found = set()
    for folder, dirs, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(folder, n), root))
    return found


def scenario_layout(tmp):
    root = stage(os.path.join(tmp, "stage"))
    got, want = staged_files(root), expected_files(gt.style_ids(os.path.join(root, "bin/glimfen-render")))
    check(not (want - got), f"every file of the layout is installed (missing: {sorted(want - got)})")
    check(not (got - want), f"and nothing else (also: {sorted(got - want)})")
    for program in ("bin/glimfen-desktop", "bin/glimfen-render", "libexec/glimfen-desktop/saver/glimfen-saver"):
        check(os.access(os.path.join(root, program), os.X_OK), f"{program} is executable")
    hack = os.path.join(root, "libexec/xscreensaver/glimfen-saver")
    check(os.path.islink(hack) and not os.path.isabs(os.readlink(hack))
          and os.path.samefile(hack, os.path.join(root, "libexec/glimfen-desktop/saver/glimfen-saver")),
          "XScreenSaver's hack is a relative link to the saver folder's program")
    with open(os.path.join(root, "libexec/glimfen-desktop/saver/VERSION")) as f:
        version = f.read().strip()
    version_out = run(os.path.join(root, "bin/glimfen-desktop"), "--version")
    check(version and version in version_out, f"the saver folder's VERSION {version!r} is the program's ({version_out.strip()})")

    for entry in ("glimfen-desktop.desktop", "glimfen-desktop-saver.desktop"):
        r = subprocess.run(["desktop-file-validate", os.path.join(root, "share/applications", entry)],
                           capture_output=True, text=True)
        check(r.returncode == 0 and "error" not in r.stdout, f"desktop-file-validate {entry}: {r.stdout.strip()}")
    with open(os.path.join(root, "share/applications/glimfen-desktop.desktop")) as f:
        entry = f.read()
    for want_line in ("Exec=glimfen-desktop --panel", "Exec=glimfen-desktop --strips", "Name=Edge Strips",
                      "StartupWMClass=glimfen-desktop", "Icon=glimfen-desktop"):
        check(want_line in entry.splitlines(), f"the menu entry has {want_line}")
    with open(os.path.join(root, "share/applications/glimfen-desktop-saver.desktop")) as f:
        saver_entry = f.read()
    for want_line in ("TryExec=xscreensaver", "NotShowIn=GNOME;KDE;"):
        check(want_line in saver_entry.splitlines(),
              f"the saver's options entry shows only where XScreenSaver is the saver ({want_line})")
    check(not re.search(r"^Name=.*Glimfen", saver_entry, re.M),
          "the saver's options entry is named for what it opens, not found before the program")
    exec_line = re.search(r"^Exec=(\S+) --configure$", saver_entry, re.M)
    check(exec_line and exec_line.group(1).endswith("/libexec/glimfen-desktop/saver/glimfen-saver"),
          f"the saver's entry runs the installed saver with --configure ({exec_line and exec_line.group(0)})")

    metainfo = os.path.join(root, "share/metainfo/com.glimfen.desktop.metainfo.xml")
    r = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo], capture_output=True, text=True)
    check(r.returncode == 0, f"appstreamcli validate --no-net: {r.stdout.strip()}")
    with open(metainfo) as f:
        text = f.read()
    check(f'<release version="{version}"' in text, "the AppStream release is the program's version")
    for b in ("glimfen-desktop", "glimfen-render"):
        check(f"<binary>{b}</binary>" in text and os.path.exists(os.path.join(root, "bin", b)),
              f"AppStream provides {b}, which is installed")

    symbolic = os.path.join(root, "share/icons/hicolor/symbolic/apps/glimfen-desktop-symbolic.svg")
    with open(symbolic) as f:
        svg = f.read()
    check('class="ColorScheme-Text"' in svg and "currentColor" in svg,
          "the symbolic icon takes KDE's text colour (ColorScheme-Text, currentColor)")
    for n in ICON_SIZES:
        png = os.path.join(root, f"share/icons/hicolor/{n}x{n}/apps/glimfen-desktop.png")
        size = run("identify", "-format", "%w %h", png).split()
        check(size == [str(n), str(n)], f"the {n}px icon is {n} x {n} ({size})")


def program_env():
    env = dict(os.environ)
    env.pop("GLIMFEN_SHADERS", None)
    return env


def scenario_run(tmp):
    root = stage(os.path.join(tmp, "stage"))
    elsewhere = os.path.join(tmp, "elsewhere")
    os.makedirs(elsewhere)
    env = program_env()

    # glimfen-render from the stage: the shader source comes from share/glimfen-desktop/.
    out = os.path.join(elsewhere, "snow.png")
    r = subprocess.run([os.path.join(root, "bin/glimfen-render"), "render", "--style", "snow", "--size", "320x200",
                        "--time", "2", "--out", out], cwd=elsewhere, env=env, capture_output=True, text=True)
    check(r.returncode == 0 and os.path.exists(out), f"the staged glimfen-render writes a picture ({r.stderr.strip()})")
    check(spread(out) > 0.02, "and it shows the style, not a plain fill")

    # The desktop from the stage, started from another folder.
    desktop = gt.Desktop(os.path.join(root, "bin/glimfen-desktop"), "--panel", style=None,
                         unset=("GLIMFEN_SHADERS",), name="the staged program",
                         log_path=os.path.join(tmp, "desktop.log"), cwd=elsewhere)
    try:
        check(wait_until(lambda: len(gt.desktop_windows()) == 1, 30), "the staged program shows a desktop window")
        check(wait_until(lambda: sum(desktop.frames().values()) >= 10, 30), "and draws frames with the renderer")
        panel = wait_until(lambda: gt.windows("^Glimfen Desktop$"), 30)
        check(panel, "--panel opens the panel")
        shot = os.path.join(tmp, "panel.png")
        check(screenshot(panel[0], shot) and spread(shot) > 0.02,
              "the panel is drawn")
    finally:
        desktop.stop()
    log_text = desktop.text()
    check("missing" not in log_text and "stay black" not in log_text,
          f"no resource was missing: {log_text[-400:]}")

    # The web page from the stage: the program opens the web host's library from
    # lib/glimfen-desktop/ and the page draws (its console names the style).
    web_env = {"QT_LOGGING_RULES": "glimfen.desktop.page.info=true"}
    if os.geteuid() == 0:
        web_env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium's sandbox refuses root
    web = gt.Desktop(os.path.join(root, "bin/glimfen-desktop"), "--renderer=web", style=None, env=web_env,
                     unset=("GLIMFEN_SHADERS",), name="the staged program on the web page",
                     log_path=os.path.join(tmp, "web.log"), cwd=elsewhere)
    try:
        check(wait_until(lambda: re.search(r"page \S+: style \S+$", web.text(), re.M), 90),
              f"the staged program shows the web page: {web.text()[-400:]}")
    finally:
        web.stop()

    # The saver folder copied elsewhere, and XScreenSaver's link to the staged one.
    copy = os.path.join(tmp, "copied-saver")
    shutil.copytree(os.path.join(root, "libexec/glimfen-desktop/saver"), copy, symlinks=True)
    for label, program in (("the copied saver folder", os.path.join(copy, "glimfen-saver")),
                           ("XScreenSaver's link", os.path.join(root, "libexec/xscreensaver/glimfen-saver"))):
        win = subprocess.Popen([WINDOW_HELPER, "320", "200"], stdout=subprocess.PIPE, text=True)
        wid = win.stdout.readline().strip()
        senv = dict(env)
        senv["QT_LOGGING_RULES"] = "glimfen.saver.frames.debug=true"
        saver_log = os.path.join(tmp, f"saver-{time.monotonic_ns()}.log")
        with open(saver_log, "w") as log:
            saver = subprocess.Popen([program, "--window-id", wid, "--style", "aurora"], cwd=elsewhere, env=senv,
                                     stdout=log, stderr=subprocess.STDOUT)
        try:
            def saver_frames():
                with open(saver_log) as f:
                    return len(re.findall(r"frame \d+ 320x200", f.read()))
            check(wait_until(lambda: saver_frames() >= 10, 30), f"{label} draws frames")
            shot = os.path.join(tmp, f"saver-{time.monotonic_ns()}.png")
            check(screenshot(wid, shot) and spread(shot) > 0.02, f"{label} shows the style in its window")
        finally:
            saver.terminate()
            check(saver.wait(10) == 0, f"{label} ends with 0 on SIGTERM")
            win.kill()
            win.wait()


SCENARIOS = {"layout": scenario_layout, "run": scenario_run}

if __name__ == "__main__":
    scenario, BUILD, WINDOW_HELPER = gt.arguments(__doc__, 3, SCENARIOS)
    # The stage lies outside the build tree: a program there must not reach the source tree.
    with tempfile.TemporaryDirectory(prefix="glimfen-install.", dir="/tmp") as tmp:
        SCENARIOS[scenario](tmp)
    print("PASS")
