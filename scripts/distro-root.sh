# shellcheck shell=bash
# The part of scripts/distro-test that scripts/plasma-test shares, sourced by both: a
# minimal root of a Debian release, made once with debootstrap --variant=minbase from the
# Debian mirror this machine's apt uses and kept (pristine) in $GLIMFEN_DISTRO_CACHE
# (default /var/cache/glimfen-distro-test); a working copy of it with the bind mounts a run
# needs, unmounted (and whatever still runs in it ended) when the script exits; this
# tree's HEAD cloned into /usr/local/src/glimfen-desktop; and inside, which runs a
# command in the root with a clean environment.
#
# The sourcing script sets `here` (the source tree), `suite`, `program` (its name, for
# messages) and `root_name` (the working copy's folder beside the pristine base: each
# script keeps its own, so what one installs never reaches the other's runs) and runs as
# root, then calls distro_root_prepare, distro_root_mount and distro_root_clone in that
# order.
#   GLIMFEN_DISTRO_REUSE=1   keep the previous run's root (packages installed, build made);
#                            without it the run starts from a fresh copy of the base

distro_root_prepare() {
  case "$suite" in
    *[!a-z0-9-]*) echo "$program: not a release name: $suite" >&2; exit 2 ;;
  esac
  command -v debootstrap >/dev/null || { echo "$program: debootstrap is missing: run scripts/setup" >&2; exit 1; }

  cache=${GLIMFEN_DISTRO_CACHE:-/var/cache/glimfen-distro-test}
  case "$(realpath -m "$cache")/" in
    "$here"/*) echo "$program: the cache must be outside the source tree" >&2; exit 2 ;;
  esac
  base="$cache/$suite/base"
  root="$cache/$suite/${root_name:?}"
  archives="$cache/$suite/archives"
  ccache_dir="$cache/$suite/ccache"
  mkdir -p "$cache/$suite" "$archives/partial" "$ccache_dir"

  # One run per release at a time: the base, the downloaded packages and the compiler cache
  # are shared, and a run's cleanup ends every process in its root; a second run waits.
  exec {distro_lock}>"$cache/$suite/.lock"
  if ! flock -n "$distro_lock"; then
    echo "$program: another run uses $cache/$suite; waiting for it to end"
    flock "$distro_lock"
  fi

  # The Debian archive this machine's apt reads (never the security or updates suites).
  local mirror
  mirror=$(apt-get indextargets --format '$(REPO_URI)|$(LABEL)' 'Created-By: Packages' 2>/dev/null |
    sed -n 's/|Debian$//p' | head -n1)
  [ -n "$mirror" ] || { echo "$program: apt lists no Debian archive (run apt-get update?)" >&2; exit 1; }

  if [ ! -e "$base/.complete" ]; then
    echo "$program: making a minimal $suite root from $mirror"
    rm -rf "$base"
    debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$base" "$mirror" \
      >"$cache/$suite/debootstrap.log" 2>&1 ||
      { tail -20 "$cache/$suite/debootstrap.log" >&2; echo "$program: debootstrap failed" >&2; exit 1; }
    rm -rf "$base/var/cache/apt/archives"/*.deb
    touch "$base/.complete"
  fi

  mounted=()
  trap distro_root_cleanup EXIT
  trap 'exit 130' INT TERM HUP

  if [ "${GLIMFEN_DISTRO_REUSE:-0}" != 1 ] || [ ! -d "$root" ]; then
    rm -rf "$root"
    cp -a "$base" "$root"
  fi
}

distro_root_cleanup() {
  local status=$?
  # Whatever the run left behind in the root (D-Bus, X servers) would hold its mounts.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  exit "$status"
}

distro_root_mount_in() {  # distro_root_mount_in TARGET MOUNT_ARGS...
  local target="$root$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

distro_root_mount() {
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The root a mount of its own (private), as / is on a machine: inside, a test can then
  # make a mount namespace of its own (unshare --propagation private needs / to be a mount).
  distro_root_mount_in / --bind "$root"
  mount --make-private "$root"
  distro_root_mount_in /proc -t proc proc
  distro_root_mount_in /sys --bind /sys
  distro_root_mount_in /dev --bind /dev
  distro_root_mount_in /dev/pts --bind /dev/pts
  distro_root_mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs
  distro_root_mount_in /tmp -t tmpfs -o mode=1777 tmpfs
  distro_root_mount_in /var/cache/apt/archives --bind "$archives"
  distro_root_mount_in /var/cache/ccache --bind "$ccache_dir"
}

# The working tree's HEAD, as a newcomer's clone.
distro_root_clone() {
  head=$(git -C "$here" rev-parse HEAD)
  src="$root/usr/local/src/glimfen-desktop"
  if [ ! -d "$src/.git" ]; then
    git clone -q --no-checkout "$here" "$src"
  fi
  git -C "$src" fetch -q "$here" "$head"
  git -C "$src" checkout -q --force --detach "$head"
  echo "$program: $suite, $(git -C "$here" log -1 --format='%h %s' "$head")"
}

# The locale is LANG=C.UTF-8 unless GLIMFEN_DISTRO_LANG says otherwise (set and empty: no
# LANG at all, as on a machine nobody chose a locale for).
inside() {
  local lang=()
  [ -n "${GLIMFEN_DISTRO_LANG-C.UTF-8}" ] && lang=(LANG="${GLIMFEN_DISTRO_LANG-C.UTF-8}")
  chroot "$root" /usr/bin/env -i HOME=/root "${lang[@]}" TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CCACHE_DIR=/var/cache/ccache \
    GLIMFEN_SANITIZERS="${GLIMFEN_SANITIZERS:-1}" "$@"
}
