#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, when it is missing
# (Debian 12). Only bash and apt-get are assumed: make, the compilers, Octave
# and everything else come from here.
set -euo pipefail
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have make || need+=(make)
have cmake || need+=(cmake)
have g++ || need+=(g++)
have octave-cli || need+=(octave)
# mkoctfile and Octave's mex.h
{ have mkoctfile && ls /usr/include/octave-*/octave/mex.h >/dev/null 2>&1; } || need+=(liboctave-dev)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The fuzz target: clang with libFuzzer and the sanitizer runtimes.
have clang++ || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
# The demo draws its picture off screen through Octave's gnuplot toolkit,
# which needs a font to measure text and Ghostscript to write the PNG.
have gnuplot || need+=(gnuplot-nox)
[ -f /usr/share/fonts/opentype/freefont/FreeSans.otf ] || need+=(fonts-freefont-otf)
have gs || need+=(ghostscript)
# The Windows launcher: cross compilers, and Wine to run it in the tests.
have x86_64-w64-mingw32-g++ || need+=(g++-mingw-w64-x86-64)
have i686-w64-mingw32-g++ || need+=(g++-mingw-w64-i686)
{ [ -x /usr/lib/wine/wine64 ] || have wine64; } || need+=(wine64)
# Octave's parallel package, for running many estimations on workers.
ls -d /usr/share/octave/packages/parallel-* >/dev/null 2>&1 || need+=(octave-parallel)
# scripts/cluster-check.sh: network namespaces and a bridge (ip), a host
# name per namespace and the servers' user (unshare, runuser, useradd).
{ have ip || [ -x /usr/sbin/ip ] || [ -x /sbin/ip ]; } || need+=(iproute2)
{ have unshare && { have runuser || [ -x /usr/sbin/runuser ]; }; } || need+=(util-linux)
{ have useradd || [ -x /usr/sbin/useradd ]; } || need+=(passwd)
# Octave's statistics package: the benchmark of blendfit against fitgmdist.
ls -d /usr/share/octave/packages/statistics-* >/dev/null 2>&1 || need+=(octave-statistics)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
