#!/usr/bin/env bash
# Runs a command in a private desktop session and tears it down afterwards: Xvfb (with
# RANDR) on a display number it picks itself, so parallel runs never collide; openbox;
# and two private D-Bus buses standing in for the session and the system bus. The
# command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS and its own
# XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
#   usage: x_session.sh [--size WxH] COMMAND [ARG...]
set -euo pipefail

size=1920x1080
if [ "${1:-}" = "--size" ]; then
  size=$2
  shift 2
fi

tmp=$(mktemp -d -t glimfen-session.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "${pid}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes the display number it chose to the file once it accepts connections.
Xvfb -displayfd 3 -screen 0 "${size}x24" +extension RANDR -nolisten tcp -noreset \
  3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "x_session: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

mkdir -p "$tmp/config" "$tmp/run"
chmod 700 "$tmp/run"
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"

start_bus() {
  local out=$1
  dbus-daemon --session --nofork --print-address=4 4>"$out" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$out" ] && return 0
    sleep 0.05
  done
  echo "x_session: dbus-daemon did not start" >&2
  exit 1
}
start_bus "$tmp/session-bus"
start_bus "$tmp/system-bus"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/session-bus")
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$tmp/system-bus")
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

set +e
"$@"
rc=$?
set -e
exit $rc
