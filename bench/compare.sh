#!/usr/bin/env bash
# Runs Octave benchmarks on two builds in turn (A, B, A, B, ...), so that
# both see the same load of a shared machine: bench/compare.sh BUILD_A
# BUILD_B ROUNDS bench_x.m [bench_y.m ...]. The builds are folders holding
# mex/ (for example /other/tree/build and build); the benchmark files are
# taken from this tree's bench/.
set -euo pipefail
a=$1 b=$2 rounds=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
for m in "$@"; do
  for ((r = 1; r <= rounds; ++r)); do
    for build in "$a" "$b"; do
      echo "== $m round $r on $build"
      octave-cli --norc --no-history --quiet --eval \
        "addpath('$build/mex'); addpath('$root/bench'); run('$root/bench/$m')"
    done
  done
done
