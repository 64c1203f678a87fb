#!/usr/bin/env bash
# Runs every benchmark: the C++ ones built in the build folder and the
# Octave ones (bench/*.m) on the real plug-ins.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
# The design's benchmark compares with octave-control (dlqr, dlyap).
if ! ls -d /usr/share/octave/packages/control-* >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends octave-control >/dev/null
fi
for b in "$root/$build"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
for m in "$root"/bench/bench_*.m; do
  [ -f "$m" ] || continue
  echo "== $(basename "$m")"
  octave-cli --norc --no-history --quiet --eval "addpath('$root/$build/mex'); addpath('$root/bench'); run('$m')"
done
