#!/usr/bin/python3
"""End-to-end check of the scheduled update checks in a private session (Xvfb, openbox and
private D-Bus buses from tests/x_session.sh), with a notification service from
python3-dbusmock (notification_daemon template) and a feed served on 127.0.0.1.

    updates_session.py UPDATES_PROBE GLIMFEN_DESKTOP

A check against a newer feed sends one notification naming the version; activating it
opens the window; a restart within the day sends no request; the same version is never
announced twice; a newer one is. The program itself loads the checks (and Qt Network) only
with a feed, and announces as the probe does.
"""

import http.server
import json
import os
import subprocess
import sys
import threading
import time

import dbus

import glimfen_test as gt
from glimfen_test import check, wait_until

PROBE, DESKTOP = sys.argv[1], sys.argv[2]
MOCK = "org.freedesktop.DBus.Mock"


class Feed(http.server.BaseHTTPRequestHandler):
    body = b""
    requests = 0

    def do_GET(self):
        type(self).requests += 1
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *args):
        pass


def serve(version):
    Feed.body = (
        '<?xml version="1.0"?><rss version="2.0" '
        'xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>'
        f'<item><title>{version}</title><link>https://glimfen.example/{version}</link>'
        f'<enclosure url="https://glimfen.example/g.tar.gz" sparkle:version="{version}"/></item>'
        '</channel></rss>').encode()


def Probe(mode="scheduled"):
    return gt.Process([PROBE, mode], name="the probe")


def notifications(mock):
    return [c for c in mock.GetCalls(dbus_interface=MOCK) if c[1] == "Notify"]


def visible_window():
    return gt.windows("^Glimfen Desktop$")


def age_state(path, hours):
    with open(path) as f:
        state = json.load(f)
    then = time.gmtime(time.time() - hours * 3600)
    state["lastCheck"] = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", then)
    with open(path, "w") as f:
        json.dump(state, f)


def main():
    os.environ["XDG_STATE_HOME"] = os.path.join(gt.scratch(), "state")
    state_file = os.path.join(gt.scratch(), "state", "glimfen-desktop", "updates.json")
    mock_proc = gt.start_mock("notification_daemon")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Feed)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        bus = dbus.SessionBus()
        gt.wait_for_name("org.freedesktop.Notifications", False)
        mock = bus.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications")

        feed = f"http://127.0.0.1:{server.server_address[1]}/feed.xml"
        subprocess.run([DESKTOP, "defaults", "write", "updateFeed", feed], check=True)
        serve("99.0")

        # First start: one request, one notification naming the version.
        p = Probe()
        check(wait_until(lambda: notifications(mock)), "a newer version is announced")
        calls = notifications(mock)
        args = calls[0][2]
        check(len(calls) == 1 and "99.0" in str(args[3]), f"one notification naming 99.0: {args[3]}")
        check("default" in [str(a) for a in args[5]], "the notification has a default action")
        check(Feed.requests == 1, "the feed was read once")
        check(os.path.exists(state_file), "the state file is under XDG_STATE_HOME")

        # Activating it opens the window for that version.
        # (the mock numbers its notifications from 1)
        mock.EmitSignal("org.freedesktop.Notifications", "ActionInvoked", "us", [dbus.UInt32(1), "default"],
                        dbus_interface=MOCK)
        check(wait_until(lambda: "window: Glimfen Desktop 99.0 is available (you have " in p.text()),
              "activating the notification opens the window")
        check(wait_until(visible_window), "the window is on screen, titled Glimfen Desktop")
        p.stop()

        # A restart within the day sends no request.
        mock.ClearCalls(dbus_interface=MOCK)
        p = Probe()
        time.sleep(3)
        p.stop()
        check(Feed.requests == 1 and not notifications(mock), "a restart within the day sends no request")

        # A day later the feed is read again; the same version is not announced again.
        age_state(state_file, 25)
        p = Probe()
        check(wait_until(lambda: "finished" in p.text()), "a day later the feed is read again")
        time.sleep(1)
        p.stop()
        check(Feed.requests == 2 and not notifications(mock), "the same version is not announced twice")

        # A newer one is.
        serve("99.1")
        age_state(state_file, 25)
        p = Probe()
        check(wait_until(lambda: notifications(mock)), "a newer version is announced")
        p.stop()
        calls = notifications(mock)
        check(len(calls) == 1 and "99.1" in str(calls[0][2][3]), "one notification naming 99.1")
        with open(state_file) as f:
            check(json.load(f).get("lastAnnounced") == "99.1", "the state remembers 99.1")

        # The program itself opens the checks' library (and Qt Network with it) only to
        # check: not at all without a feed; with one, for the scheduled check, which
        # announces as the probe's did.
        def mapped(d):
            with open(f"/proc/{d.pid}/maps") as f:
                return f.read()

        subprocess.run([DESKTOP, "defaults", "write", "updateFeed", ""], check=True)
        d = gt.Desktop(DESKTOP)
        check(wait_until(d.frames, 30), "the program draws")
        time.sleep(2)
        maps = mapped(d)
        check("libQt6Network" not in maps and "glimfen-desktop-updates" not in maps,
              "without a feed the program maps neither the checks' library nor Qt Network")
        check(d.stop() == 0, "and stops with 0")

        subprocess.run([DESKTOP, "defaults", "write", "updateFeed", feed], check=True)
        serve("99.2")
        os.remove(state_file)
        mock.ClearCalls(dbus_interface=MOCK)
        d = gt.Desktop(DESKTOP)
        check(wait_until(lambda: notifications(mock), 30), f"the program announces a newer version:\n{d.text()}")
        calls = notifications(mock)
        check(len(calls) == 1 and "99.2" in str(calls[0][2][3]), f"one notification naming 99.2: {calls}")
        check("glimfen-desktop-updates.so" in mapped(d), "read by the checks' library")
        check(d.stop() == 0, "and stops with 0")
    finally:
        server.shutdown()
        mock_proc.terminate()
        mock_proc.wait(10)
    print("PASS")


main()
