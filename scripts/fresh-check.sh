#!/usr/bin/env bash
# Runs the README's two commands (./dyad demo, ./dyad test) in a fresh,
# minimal Debian 12 root, on a clean clone of the committed tree: proof that
# nothing installed by hand on this machine is needed. Run as root.
#
#   scripts/fresh-check.sh [REV]     (default REV: HEAD)
#
# The minimal root is made by debootstrap (installed here if missing) and
# kept as a tarball in $DYAD_FRESH_CACHE (default /var/tmp), so that later
# runs start from the same pristine root without downloading it again.
# Everything else (make, compilers, Octave, ...) is installed inside the root
# by the toolbox's own dependency script. The root is removed at the end.
set -euo pipefail
rev=${1:-HEAD}
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${DYAD_FRESH_CACHE:-/var/tmp}
mirror=${DYAD_FRESH_MIRROR:-http://deb.debian.org/debian}
base="$cache/dyad-fresh-bookworm-minbase.tar"

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check: must run as root (debootstrap and chroot)" >&2
  exit 2
fi
command -v debootstrap >/dev/null 2>&1 || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
}

root=$(mktemp -d /var/tmp/dyad-fresh.XXXXXX)
cleanup() {
  # processes still running inside the root (after an interrupt) go first
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/root" 2>/dev/null)" in
      "$root"*) kill -9 "${p#/proc/}" 2>/dev/null || true ;;
    esac
  done
  # every mount below the root (the commands may have made some: the
  # network namespaces of the cluster check), deepest first, then the root
  # itself
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r |
    while read -r m; do umount -l "$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

if [ ! -f "$base" ]; then
  echo "fresh-check: making a minimal Debian 12 root (debootstrap --variant=minbase)"
  mkroot=$(mktemp -d /var/tmp/dyad-mkroot.XXXXXX)
  debootstrap --variant=minbase bookworm "$mkroot" "$mirror" >/dev/null
  tar -C "$mkroot" -cf "$base.part" .
  rm -rf --one-file-system "$mkroot"
  mv "$base.part" "$base"
fi
tar -C "$root" -xf "$base"

# a clean clone of the committed tree, and shared/ beside it as CI has it
git clone -q "$repo" "$root/work/main"
git -C "$root/work/main" checkout -q "$rev"
if [ -d "$repo/../shared" ]; then
  cp -r "$repo/../shared" "$root/work/shared"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# What an installed system has and debootstrap's root lacks: a root folder
# every user may enter (mktemp made it 0700) and a hosts file (ip netns
# exec mounts a namespace's own over it).
chmod 755 "$root"
[ -f "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' > "$root/etc/hosts"
# The root is made a mount point of its own, as / is on a machine: the
# cluster check's network namespaces (ip netns) need to change the
# propagation of /.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

echo "fresh-check: tools in the fresh root before the commands:"
for t in make cmake g++ octave-cli; do
  chroot "$root" sh -c "command -v $t >/dev/null && echo '  $t: present' || echo '  $t: absent'"
done

status=0
run() {
  echo "fresh-check: ./dyad $1"
  local t0=$SECONDS
  if chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
      bash -c "cd /work/main && ./dyad $1" >"$cache/dyad-fresh-$1.log" 2>&1; then
    echo "fresh-check: ./dyad $1 passed in $((SECONDS - t0)) s (log: $cache/dyad-fresh-$1.log)"
  else
    echo "fresh-check: ./dyad $1 FAILED after $((SECONDS - t0)) s; last lines of $cache/dyad-fresh-$1.log:"
    tail -n 30 "$cache/dyad-fresh-$1.log"
    status=1
  fi
}
run demo
if [ -f "$root/work/main/build/demo.png" ]; then
  echo "fresh-check: demo picture written: $(file -b "$root/work/main/build/demo.png" 2>/dev/null || echo build/demo.png)"
  cp "$root/work/main/build/demo.png" "$cache/dyad-fresh-demo.png"
else
  echo "fresh-check: no demo picture"; status=1
fi
run test
grep -E 'tests passed|tests failed' "$cache/dyad-fresh-test.log" || true
exit $status
