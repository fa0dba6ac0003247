#!/usr/bin/env bash
# Runs a command in a private headless GNOME Shell session (Wayland, two virtual
# monitors, Xwayland, unsafe mode so that org.gnome.Shell.Eval answers) and tears it down
# afterwards. GNOME Shell will not run as root: it runs as the unprivileged test user that
# scripts/setup makes, on two private D-Bus buses that let both users in (the system bus
# holds a python3-dbusmock logind, without which the shell does not start). Settings live
# in a key file (no dconf service), so an extension can be enabled before the shell starts.
#   usage: gnome_session.sh [--extension DIR | --installed DIR] [--monitor WxH] [--one-monitor] --program PROGRAM COMMAND [ARG...]
#   --extension: install this extension folder for the shell's user and enable it
#   --installed: install it, not enabled
#   --monitor: the size of each of the two monitors (1280x720 unless given)
#   --one-monitor: one monitor only
#   --program: the folder of this program comes first on the shell's PATH (the extension
#   starts it from there)
# The command sees WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (Xwayland), XDG_SESSION_TYPE,
# DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, the shell's XDG_CONFIG_HOME (so that
# `defaults write` reaches the program the shell starts), its own XDG_RUNTIME_DIR, the
# tests' Python module on PYTHONPATH, GLIMFEN_SHELL_LOG: the shell's output, with that of
# the programs it starts (their frame log is on), and GLIMFEN_SHOT_DIR, a folder the
# shell's screenshots can be written to, and GLIMFEN_SHELL_DATA, the shell's XDG_DATA_HOME
# (its user's extensions are in gnome-shell/extensions/ there).
set -euo pipefail
# shellcheck source=support/private_session.sh
. "$(dirname "$0")/support/private_session.sh"

extension=
enable=
program=
monitor=1280x720
monitors=2
while [ $# -gt 0 ]; do
  case "$1" in
  --extension) extension=$2; enable=1; shift 2 ;;
  --installed) extension=$2; shift 2 ;;
  --program) program=$2; shift 2 ;;
  --monitor) monitor=$2; shift 2 ;;
  --one-monitor) monitors=1; shift ;;
  *) break ;;
  esac
done
[ -n "$program" ] || { echo "gnome_session: --program is required" >&2; exit 2; }
test_user=glimfen-test

session_begin glimfen-gnome

as_test_user=()
if [ "$(id -u)" -eq 0 ]; then
  id -u "$test_user" >/dev/null 2>&1 || { echo "gnome_session: no user $test_user (scripts/setup makes it)" >&2; exit 1; }
  as_test_user=(runuser -u "$test_user" --)
  # The shell starts Xwayland as that user, in the folder every X server shares: on a fresh
  # machine no X server has made it yet.
  install -d -m 1777 /tmp/.X11-unix
fi

# Two buses any local user may use: the shell's user and the caller's.
chmod 711 "$tmp"
cat >"$tmp/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
session_start_bus "$tmp/session-bus" "$tmp/bus.conf"
session_start_bus "$tmp/system-bus" "$tmp/bus.conf"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/session-bus")
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$tmp/system-bus")
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

python3 -m dbusmock --system --template logind >"$tmp/logind.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  dbus-send --system --print-reply --dest=org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.1
done

# The shell's own folders, its settings and its extension.
shell_home="$tmp/shell"
mkdir -p "$shell_home/run" "$shell_home/config/glib-2.0/settings" "$shell_home/data/gnome-shell/extensions"
chmod 700 "$shell_home/run"
# The stock background is one plain colour (GNOME's own default blue), whatever picture the
# release ships, so that a test can tell it from the program's.
keyfile="$shell_home/config/glib-2.0/settings/keyfile"
printf "[org/gnome/desktop/background]\npicture-options='none'\ncolor-shading-type='solid'\nprimary-color='#023c88'\n" >"$keyfile"
if [ -n "$extension" ]; then
  cp -r "$extension" "$shell_home/data/gnome-shell/extensions/"
  uuid=$(basename "$extension")
  [ -n "$enable" ] && printf "[org/gnome/shell]\nenabled-extensions=['%s']\n" "$uuid" >>"$keyfile"
fi
# Screenshots are written by the shell, as its user.
mkdir -p "$tmp/shots"
[ ${#as_test_user[@]} -gt 0 ] && chown -R "$test_user:" "$shell_home" "$tmp/shots"
export GLIMFEN_SHOT_DIR="$tmp/shots" GLIMFEN_SHELL_DATA="$shell_home/data"

export GLIMFEN_SHELL_LOG="$tmp/shell.log"
# With the package installed on this machine our extension is where every GNOME Shell finds
# it; the private shell is to see only the one the test gives it (or none): the installed
# copy is hidden from it by an empty folder mounted over it, in a mount namespace of its own.
installed_extension=/usr/share/gnome-shell/extensions/glimfen-desktop@glimfen.com
hide=()
if [ -d "$installed_extension" ] && [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$tmp/no-extension"
  hide=(unshare --mount --propagation private sh -c 'mount --bind "$0" "$1" && shift && exec "$@"'
        "$tmp/no-extension" "$installed_extension")
fi
"${hide[@]}" env -i PATH="$(cd "$(dirname "$program")" && pwd):$PATH" HOME="$shell_home" XDG_RUNTIME_DIR="$shell_home/run" \
  XDG_CONFIG_HOME="$shell_home/config" XDG_DATA_HOME="$shell_home/data" XDG_SESSION_TYPE=wayland \
  DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
  GSETTINGS_BACKEND=keyfile QT_LOGGING_RULES="glimfen.desktop.frames.debug=true;glimfen.views.items.debug=true" \
  "${as_test_user[@]}" gnome-shell --headless --wayland $(for _ in $(seq "$monitors"); do echo --virtual-monitor "$monitor"; done) \
  --unsafe-mode >"$GLIMFEN_SHELL_LOG" 2>&1 &
pids+=($!)

shell_eval() {
  gdbus call --session --timeout 30 -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval "$1" 2>/dev/null
}
# Up once Eval answers and the start-up is over; it starts in the overview, which is then
# hidden.
up="Main.layoutManager.monitors.length === $monitors && !Main.layoutManager._startingUp"
for _ in $(seq 120); do
  shell_eval "$up" | grep -q "'true'" && break
  sleep 0.5
done
shell_eval "$up" | grep -q "'true'" ||
  { echo "gnome_session: GNOME Shell did not start" >&2; tail -n 30 "$GLIMFEN_SHELL_LOG" >&2; exit 1; }
for _ in $(seq 60); do
  shell_eval 'Main.overview.hide(); Main.overview.visible' | grep -q "'false'" && break
  sleep 0.5
done

# Xwayland as the shell set it up: (true, '"DISPLAY XAUTHORITY"').
x11=$(shell_eval 'GLib.getenv("DISPLAY") + " " + GLib.getenv("XAUTHORITY")' | sed -e "s/^(true, '\"//" -e "s/\"')$//")
DISPLAY=${x11% *}
XAUTHORITY=${x11#* }
export DISPLAY XAUTHORITY WAYLAND_DISPLAY="$shell_home/run/wayland-0" XDG_SESSION_TYPE=wayland
export XDG_CONFIG_HOME="$shell_home/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PYTHONPATH="$session_support${PYTHONPATH:+:$PYTHONPATH}"

session_run "$@"
[ $rc -ne 0 ] && { echo "--- gnome-shell log (tail)" >&2; grep -av 'frame ' "$GLIMFEN_SHELL_LOG" | tail -n 30 >&2; }
exit $rc
