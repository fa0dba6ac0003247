#!/usr/bin/env bash
# Runs a command in a private Wayland session and tears it down afterwards: a headless
# sway (no GPU, no input devices, one 1920x1080 output; more with `swaymsg create_output`)
# and two private D-Bus buses standing in for the session and the system bus. sway will
# not run as root, so it runs as the unprivileged test user that scripts/setup makes, in
# a runtime folder of its own; the command, whoever runs it, reaches it through the
# socket's full path. The command sees WAYLAND_DISPLAY, SWAYSOCK, XDG_SESSION_TYPE=wayland,
# DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, and its own XDG_RUNTIME_DIR and
# XDG_CONFIG_HOME, the tests' shared Python module on PYTHONPATH, and GLIMFEN_COMPOSITOR_LOG
# (the compositor's debug log); DISPLAY is unset (sway runs without Xwayland).
#   usage: wayland_session.sh [--weston | --nested] COMMAND [ARG...]
#   --weston: a headless weston instead, a compositor without the layer-shell protocol.
#   --nested: the command's sway runs inside the headless one (its outputs are windows
#   there): headless outputs cannot be removed, nested ones go when their window is closed
#   (`swaymsg -s "$GLIMFEN_HOST_SWAYSOCK" '[app_id=wlroots title=".* - WL-2"] kill'`).
set -euo pipefail
# shellcheck source=support/private_session.sh
. "$(dirname "$0")/support/private_session.sh"

compositor=sway
nested=
case "${1:-}" in
--weston) compositor=weston; shift ;;
--nested) nested=1; shift ;;
esac
test_user=glimfen-test

session_begin glimfen-wayland

as_test_user=()
if [ "$(id -u)" -eq 0 ]; then
  id -u "$test_user" >/dev/null 2>&1 ||
    { echo "wayland_session: no user $test_user (scripts/setup makes it)" >&2; exit 1; }
  as_test_user=(runuser -u "$test_user" --)
fi

# The compositor's own folder: its runtime folder (sockets) and configuration.
chmod 711 "$tmp"
mkdir -p "$tmp/compositor/run"
chmod 700 "$tmp/compositor/run"
cat >"$tmp/compositor/sway.config" <<'EOF'
xwayland disable
focus_follows_mouse no
default_border none
output HEADLESS-1 mode --custom 1920x1080@60Hz
EOF
[ ${#as_test_user[@]} -gt 0 ] && chown -R "$test_user:" "$tmp/compositor"
run_dir="$tmp/compositor/run"

env -i PATH="$PATH" HOME="$tmp/compositor" XDG_RUNTIME_DIR="$run_dir" XDG_CONFIG_HOME="$tmp/compositor" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
  "${as_test_user[@]}" bash -c '
    if [ "$0" = weston ]; then
      exec weston --backend=headless-backend.so --width=1920 --height=1080 --use-pixman --idle-time=0 \
        --socket=wayland-1 --no-config
    fi
    exec sway --debug --config "$1/sway.config"' "$compositor" "$tmp/compositor" >"$tmp/compositor.log" 2>&1 &
pids+=($!)

for _ in $(seq 150); do
  [ -S "$run_dir/wayland-1" ] && { [ "$compositor" = weston ] || compgen -G "$run_dir/sway-ipc.*.sock" >/dev/null; } &&
    break
  sleep 0.1
done
[ -S "$run_dir/wayland-1" ] || { echo "wayland_session: $compositor did not start" >&2; cat "$tmp/compositor.log" >&2; exit 1; }
export WAYLAND_DISPLAY="$run_dir/wayland-1" XDG_SESSION_TYPE=wayland GLIMFEN_COMPOSITOR_LOG="$tmp/compositor.log"
unset DISPLAY
if [ "$compositor" = sway ]; then
  SWAYSOCK=$(compgen -G "$run_dir/sway-ipc.*.sock" | head -n1)
  export SWAYSOCK
  for _ in $(seq 100); do
    swaymsg -t get_outputs >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
if [ -n "$nested" ]; then
  env -i PATH="$PATH" XDG_RUNTIME_DIR="$run_dir" WAYLAND_DISPLAY=wayland-1 \
    WLR_BACKENDS=wayland WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_test_user[@]}" sway --debug --config "$tmp/compositor/sway.config" >"$tmp/nested.log" 2>&1 &
  pids+=($!)
  inner=
  for _ in $(seq 150); do
    inner=$(compgen -G "$run_dir/sway-ipc.*.sock" | grep -vxF "$SWAYSOCK" | head -n1 || true)
    [ -S "$run_dir/wayland-2" ] && [ -n "$inner" ] && break
    sleep 0.1
  done
  [ -n "$inner" ] || { echo "wayland_session: the nested sway did not start" >&2; cat "$tmp/nested.log" >&2; exit 1; }
  export GLIMFEN_HOST_SWAYSOCK="$SWAYSOCK" SWAYSOCK="$inner" WAYLAND_DISPLAY="$run_dir/wayland-2"
  export GLIMFEN_COMPOSITOR_LOG="$tmp/nested.log"
  for _ in $(seq 100); do
    swaymsg -t get_outputs >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

session_private_env

session_run "$@"
[ $rc -ne 0 ] && { echo "--- $compositor log (tail)" >&2; tail -n 30 "$tmp/compositor.log" >&2; }
exit $rc
