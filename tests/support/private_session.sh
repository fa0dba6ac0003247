# shellcheck shell=bash
# What the private sessions (tests/x_session.sh, tests/wayland_session.sh) share; sourced by
# them, not run. The order in a session script:
#   session_begin PREFIX   a scratch folder $tmp; every pid added to $pids is ended, newest
#                          first, and $tmp removed when the script exits
#   (the display server, its pid added to $pids)
#   session_private_env    the command's own XDG_CONFIG_HOME and XDG_RUNTIME_DIR, two
#                          private D-Bus buses standing in for the session and the system
#                          bus, and the tests' shared Python module (tests/support) on
#                          PYTHONPATH
#   session_run COMMAND [ARG...]   runs the command, its exit status in $rc

session_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session_name=$(basename "$0" .sh)

session_begin() {
  tmp=$(mktemp -d -t "$1.XXXXXX")
  pids=()
  trap session_end EXIT
  trap 'exit 130' INT TERM
}

# Whether the pid is still a child of this script: one that ended and was reaped may have
# been given to another test's process meanwhile (the suite starts tens of thousands of
# processes, and pids wrap around), which must not be ended in its place.
session_ours() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086  # the fields after the name, split on purpose
  set -- $stat
  [ "${2:-}" = "$$" ]
}

session_end() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    session_ours "${pids[$i]}" && kill "${pids[$i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "${pid}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}

# dbus-daemon writes the bus's address to the file once it accepts connections. A second
# argument names a configuration file of the bus's own (else the stock session bus's).
session_start_bus() {
  local out=$1
  local config=(--session)
  [ -n "${2:-}" ] && config=("--config-file=$2")
  dbus-daemon "${config[@]}" --nofork --print-address=4 4>"$out" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$out" ] && return 0
    sleep 0.05
  done
  echo "$session_name: dbus-daemon did not start" >&2
  exit 1
}

session_private_env() {
  mkdir -p "$tmp/config" "$tmp/run"
  chmod 700 "$tmp/run"
  export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"

  session_start_bus "$tmp/session-bus"
  session_start_bus "$tmp/system-bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/session-bus")
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$tmp/system-bus")
  export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

  export PYTHONPATH="$session_support${PYTHONPATH:+:$PYTHONPATH}"
}

session_run() {
  set +e
  "$@"
  # shellcheck disable=SC2034  # read by the session script
  rc=$?
  set -e
}
