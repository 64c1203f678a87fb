#!/usr/bin/env bash
# Writes the Octave package dyad-<version>.tar.gz into the folder given
# (default: the repository root). The package holds DESCRIPTION, COPYING,
# an INDEX made from mfiles/Contents.m, the m-files in inst/ and, in src/,
# a copy of the library, every command source and help file, and the
# Makefile that pkg install runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(awk '$1 == "Version:" { print $2 }' "$root/package/DESCRIPTION")
[ -n "$version" ] || { echo "mkpackage: no Version in package/DESCRIPTION" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/dyad-$version"
mkdir -p "$pkg/inst" "$pkg/src/commands" "$pkg/src/help"

cp "$root/package/DESCRIPTION" "$root/COPYING" "$root/README.md" "$pkg/"

# INDEX: one category per titled group of Contents.m that lists commands.
awk -v title="$(awk -F': ' '$1 == "Title" { print $2 }' "$root/package/DESCRIPTION")" '
  BEGIN { print "dyad >> " title }
  /^%   [a-z][a-z0-9_]* +- / { names = names " " $2; next }
  /^% [A-Z]/ { flush(); cat = substr($0, 3); next }
  /^%?$/ { flush(); cat = "" }
  function flush() { if (cat != "" && names != "") { print cat; print names }; names = "" }
  END { flush() }' "$root/mfiles/Contents.m" > "$pkg/INDEX"

# The help files of the commands go beside the MEX files (see
# package/Makefile); the m-files of the toolbox into inst/.
cp "$root"/commands/*.m "$pkg/src/help/"
cp "$root"/mfiles/*.m "$pkg/inst/"
# help dyad: the list of Contents.m as the help text of a function dyad.
bash "$root/scripts/mkdyadhelp.sh" "$pkg/inst/dyad.m"

cp -R "$root/mexlib" "$pkg/src/mexlib"
find "$pkg/src/mexlib" -type f ! -name '*.cpp' ! -name '*.h' -delete
cp "$root"/commands/*.cpp "$pkg/src/commands/"
cp "$root/package/Makefile" "$pkg/src/Makefile"
cp "$root/sources.mk" "$pkg/src/sources.mk"

tar -C "$stage" -czf "$out/dyad-$version.tar.gz" "dyad-$version"
echo "$out/dyad-$version.tar.gz"
