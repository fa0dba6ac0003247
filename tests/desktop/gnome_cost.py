"""What our picture costs GNOME Shell, on a private headless shell (run by
tests/gnome_session.sh with the extension enabled; software GL, as in a virtual machine).

usage: gnome_cost.py PROGRAM [--settle S] [--seconds S]

With the extension's program drawing (budget "auto"), once the budget has settled: the
CPU share of one core of gnome-shell and of our program over the measured window, and the
budget's own line from the program's log. Then the extension disabled (GNOME's stock
wallpaper): gnome-shell's share again. Prints one line of figures; fails only when nothing
could be measured (no frames, no shell). The figures depend on the machine and on what
else runs on it.
"""

import argparse
import re
import time

import glimfen_test as gt
import gnome_test as gn
from glimfen_test import check, wait_until


def shares(pids, seconds):
    """Percent of one core of each pid over the next `seconds`."""
    before = {p: gt.cpu_seconds(p) for p in pids}
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    return {p: 100 * (gt.cpu_seconds(p) - before[p]) / wall for p in pids}


def frames_per_second(seconds):
    before = gn.frames()
    time.sleep(seconds)
    after = gn.frames()
    return (sum(after.values()) - sum(before.values())) / seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--settle", type=float, default=30)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    gn.PROGRAM = args.program

    monitors = gn.shell_eval("Main.layoutManager.monitors.length")
    check(wait_until(lambda: len(gn.running()) == monitors, 60),
          f"the extension's program runs on every monitor ({monitors}): {gn.frames()}")
    shell = gn.shell_eval("new imports.gi.Gio.Credentials().get_unix_pid()")
    ours = gn.program_pids()
    check(len(ours) == 1, f"one program: {ours}")
    time.sleep(args.settle)
    drawing = shares([shell, ours[0]], args.seconds)
    rate = frames_per_second(5)
    budget = re.findall(r"budget: (.*)", gn.shell_log())
    check(rate > 0, f"frames while measured: {rate:.1f} per second (all monitors)")

    gn.extensions("DisableExtension")
    check(wait_until(lambda: not gn.program_pids(), 20), "disabled: the program ends")
    time.sleep(5)
    stock = shares([shell], args.seconds)[shell]
    extra = drawing[shell] - stock
    print(f"gnome cost: gnome-shell {drawing[shell]:.1f} % of one core with our picture, {stock:.1f} % with "
          f"its stock wallpaper (extra {extra:.1f} %); ours {drawing[ours[0]]:.1f} %; together "
          f"{drawing[ours[0]] + extra:.1f} %; {rate / monitors:.1f} frames per second on each of {monitors} monitors; "
          f"last budget line: {budget[-1] if budget else 'none'}")


if __name__ == "__main__":
    main()
