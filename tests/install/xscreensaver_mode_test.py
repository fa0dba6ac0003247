#!/usr/bin/python3
"""XScreenSaver's mode description of glimfen-saver against the program itself: every
option it passes is one glimfen-saver --help lists and the program accepts, every style the
panel offers (one thumbnail each) is on its list, and the sliders span what the options
window offers.

    xscreensaver_mode_test.py MODE_XML GLIMFEN_SAVER THUMBS_FOLDER
"""

import os
import re
import subprocess
import xml.etree.ElementTree as ET

from glimfen_test import arguments, check


def accepted(saver, args):
    """Whether glimfen-saver takes args: without a window it stops at "no window to draw
    into" (exit 2) once every option has been read, and names a bad one before that."""
    r = subprocess.run([saver, *args], capture_output=True, text=True, env={**os.environ, "XSCREENSAVER_WINDOW": ""})
    return r.returncode == 2 and "no window to draw into" in r.stderr, r.stderr.strip()


def main(mode_xml, saver, thumbs):
    root = ET.parse(mode_xml).getroot()
    help_text = subprocess.run([saver, "--help"], capture_output=True, text=True, check=True).stdout
    help_options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text))

    check(root.tag == "screensaver" and root.get("name") == "glimfen-saver", "the mode is named after the program")
    check(root.get("_label") == "Glimfen Desktop", "XScreenSaver lists it as \"Glimfen Desktop\"")
    check(root.get("gl") == "yes", "it is marked as a GL mode")
    command = root.find("command")
    check(command is not None and command.get("arg") == "--root", "XScreenSaver runs it with --root")
    check(root.find("_description") is not None and root.find("_description").text.strip(), "it has a description")

    # Every command-line piece the dialog can produce.
    pieces = [command.get("arg")]
    for el in root.iter():
        for attr in ("arg", "arg-set", "arg-unset"):
            if el.get(attr):
                pieces.append(el.get(attr))
    for piece in pieces:
        option = piece.split()[0]
        check(option in help_options, f"{option} (from {piece!r}) is an option of glimfen-saver --help")

    selects = {s.get("id"): s for s in root.findall("select")}
    check(set(selects) == {"style", "palette"}, f"it offers a style and colours ({sorted(selects)})")
    for sid, select in selects.items():
        options = select.findall("option")
        check(options[0].get("arg-set") is None, f"the first {sid} entry passes nothing (the stored setting)")
        for o in options[1:]:
            ok, why = accepted(saver, o.get("arg-set").split())
            check(ok, f"glimfen-saver takes {o.get('arg-set')} ({why})")
    offered = {o.get("arg-set").split()[1] for o in selects["style"].findall("option")[1:]}
    panel = {f[len("style-"):-len(".jpg")] for f in os.listdir(thumbs) if f.startswith("style-")}
    check(offered == panel, f"the styles are the panel's (missing {sorted(panel - offered)}, "
                            f"extra {sorted(offered - panel)})")

    # The sliders: the range the options window offers, as --help says it.
    numbers = {n.get("id"): n for n in root.findall("number")}
    check(set(numbers) == {"speed", "brightness"}, f"it offers speed and brightness sliders ({sorted(numbers)})")
    for nid, n in numbers.items():
        m = re.search(rf"--{nid} N .*offers ([\d.]+) to ([\d.]+)", help_text)
        check(m, f"--help gives the range of --{nid}")
        low, high, default = (float(n.get(k)) for k in ("low", "high", "default"))
        check((low, high) == (float(m.group(1)), float(m.group(2))),
              f"the {nid} slider spans {low}..{high}, as the options window does")
        check(low <= default <= high, f"and its default {default} lies within")
        check(n.get("arg") == f"--{nid} %", f"it passes --{nid} %")
        for value in (low, high):
            ok, why = accepted(saver, [f"--{nid}", str(value)])
            check(ok, f"glimfen-saver takes --{nid} {value} ({why})")


if __name__ == "__main__":
    main(*arguments(__doc__, 3))
    print("PASS")
