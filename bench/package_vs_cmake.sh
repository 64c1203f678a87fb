#!/usr/bin/env bash
# The Octave package's plug-ins against the CMake build's, on the same
# benchmark in turn (bench/compare.sh): bench/package_vs_cmake.sh [BUILD
# [ROUNDS [bench_x.m ...]]] (defaults: build, 3, bench_blend_learn.m). The
# package is made by scripts/mkpackage.sh and installed by pkg install into
# a temporary prefix, as a user's pkg install compiles it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_blend_learn.m)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball=$(bash "$root/scripts/mkpackage.sh" "$work")
mkdir -p "$work/prefix"
octave-cli --norc --no-history --quiet --eval "
  pkg('prefix', '$work/prefix', '$work/prefix');
  pkg('local_list', '$work/prefix/list'); pkg('global_list', '$work/prefix/glist');
  pkg('install', '-local', '$tarball');" >/dev/null
arch=$(dirname "$(find "$work/prefix" -name termlearn.mex | head -n 1)")
mkdir -p "$work/package"
ln -s "$arch" "$work/package/mex"
bash "$root/bench/compare.sh" "$work/package" "$build" "$rounds" "${benches[@]}"
