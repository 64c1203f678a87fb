#!/usr/bin/env bash
# Writes dyad.m, the function whose help text is the command list of
# mfiles/Contents.m ("help dyad"), to the path given. The CMake build and the
# package (scripts/mkpackage.sh) both make it here.
#   scripts/mkdyadhelp.sh OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: mkdyadhelp.sh OUT}
{ cat "$root/mfiles/Contents.m"; printf '\nfunction dyad ()\n  help dyad\nend\n'; } > "$out.part"
mv "$out.part" "$out"
