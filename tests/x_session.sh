#!/usr/bin/env bash
# Runs a command in a private desktop session and tears it down afterwards: Xvfb (with
# RANDR) on a display number it picks itself, so parallel runs never collide; openbox;
# and two private D-Bus buses standing in for the session and the system bus. The
# command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, its own
# XDG_RUNTIME_DIR and XDG_CONFIG_HOME, and the tests' shared Python module on PYTHONPATH.
#   usage: x_session.sh [--size WxH] COMMAND [ARG...]
set -euo pipefail
# shellcheck source=support/private_session.sh
. "$(dirname "$0")/support/private_session.sh"

size=1920x1080
if [ "${1:-}" = "--size" ]; then
  size=$2
  shift 2
fi

session_begin glimfen-session

# Xvfb writes the display number it chose to the file once it accepts connections. Its
# own screen saver has no timeout (-s 0): left at ten minutes, a long run that types
# nothing (the soak, a bench) would find the screens blanked and the program paused by it;
# a test that wants it forces it (xset s activate).
Xvfb -displayfd 3 -screen 0 "${size}x24" -s 0 +extension RANDR -nolisten tcp -noreset \
  3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "x_session: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

session_private_env

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

session_run "$@"
exit $rc
