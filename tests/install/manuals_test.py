#!/usr/bin/python3
"""Each manual page against its program: the options in the page's OPTIONS section are
exactly those the program's --help lists (for glimfen-render, the commands too, and the
options of every command's --help), and man -l renders the page without a warning.

    manuals_test.py MAN_FOLDER GLIMFEN_DESKTOP GLIMFEN_RENDER GLIMFEN_SAVER
"""

import os
import re
import subprocess

from glimfen_test import arguments, check, fail

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")


def helptext(*args):
    r = subprocess.run(list(args), capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"{' '.join(args)} exited {r.returncode}: {r.stderr}")
    return r.stdout


def section(page, name):
    m = re.search(rf"^\.SH {name}\n(.*?)(?=^\.SH |\Z)", page, re.M | re.S)
    return m.group(1) if m else ""


def page_options(text):
    return set(OPTION.findall(text.replace("\\-", "-")))


def render_commands(help_out):
    block = help_out.split("Commands:", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in block.strip().splitlines()]


def main(folder, desktop, render, saver):
    pages = {}
    for name in ("glimfen-desktop.1", "glimfen-render.1", "glimfen-saver.6"):
        path = os.path.join(folder, name)
        with open(path) as f:
            pages[name] = f.read()
        r = subprocess.run(["groff", "-man", "-ww", "-z", path], capture_output=True, text=True)
        check(r.returncode == 0 and not r.stderr.strip(), f"{name} is clean roff ({r.stderr.strip()})")
        out = subprocess.run(["man", "-l", path], capture_output=True, text=True,
                             env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "80"})
        check(out.returncode == 0 and "OPTIONS" in out.stdout and "EXIT STATUS" in out.stdout
              and "FILES" in out.stdout and "ENVIRONMENT" in out.stdout,
              f"man -l renders {name} with options, files, environment and exit status")
        check("@" not in out.stdout, f"{name} has its version filled in")

    # glimfen-desktop: its --help and the defaults command's.
    want = set(OPTION.findall(helptext(desktop, "--help") + helptext(desktop, "defaults", "--help")))
    got = page_options(section(pages["glimfen-desktop.1"], "OPTIONS"))
    check(got == want, f"glimfen-desktop(1) lists the options of --help (page only: {sorted(got - want)}, "
                       f"help only: {sorted(want - got)})")

    # glimfen-saver.
    want = set(OPTION.findall(helptext(saver, "--help")))
    got = page_options(section(pages["glimfen-saver.6"], "OPTIONS"))
    check(got == want, f"glimfen-saver(6) lists the options of --help (page only: {sorted(got - want)}, "
                       f"help only: {sorted(want - got)})")

    # glimfen-render: each command is a subsection with the options of its own --help.
    top = helptext(render, "--help")
    commands = render_commands(top)
    check(commands, f"glimfen-render --help lists commands ({commands})")
    options = section(pages["glimfen-render.1"], "COMMANDS")
    subsections = dict(re.findall(r"^\.SS (\S+)\n(.*?)(?=^\.SS |\Z)", options, re.M | re.S))
    check(sorted(subsections) == sorted(commands), f"glimfen-render(1) has a subsection per command "
                                                   f"({sorted(subsections)} vs {sorted(commands)})")
    style_options = page_options(section(pages["glimfen-render.1"], "STYLE OPTIONS"))
    for c in commands:
        want = set(OPTION.findall(helptext(render, c, "--help"))) - {"--help"}
        text = subsections.get(c, "")
        got = page_options(text) | (style_options if "all the\nSTYLE OPTIONS" in text or
                                    "all the STYLE OPTIONS" in text else set())
        got -= {"--help"}
        check(got == want, f"glimfen-render {c}: the page's options are those of its --help "
                           f"(page only: {sorted(got - want)}, help only: {sorted(want - got)})")


if __name__ == "__main__":
    main(*arguments(__doc__, 4))
    print("PASS")
