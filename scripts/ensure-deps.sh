#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian).
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v octave-cli >/dev/null 2>&1 || need+=(octave)
command -v mkoctfile >/dev/null 2>&1 || need+=(liboctave-dev)
[ -f /usr/include/octave-7.3.0/octave/mex.h ] || ls /usr/include/octave-*/octave/mex.h >/dev/null 2>&1 || need+=(liboctave-dev)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
ls -d /usr/share/octave/packages/parallel-* >/dev/null 2>&1 || need+=(octave-parallel)
# the demo saves its picture through Octave's gnuplot toolkit
command -v gnuplot >/dev/null 2>&1 || need+=(gnuplot-nox)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
