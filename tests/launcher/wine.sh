#!/usr/bin/env bash
# usage: wine.sh LAUNCHER.EXE PROBE.EXE INICHECK.EXE
# Runs the 64-bit launcher under Wine in a fresh prefix in a temporary
# directory. The probe, when started, writes marker.txt beside itself with
# "started", its own Windows path and its number of arguments; each case
# writes autorun.inf beside the launcher, runs it and checks which probe
# (if any) wrote its marker. First the portable INI look-up is compared with
# Wine's GetPrivateProfileStringA.
set -euo pipefail
launcher_exe=$1 probe_exe=$2 inicheck_exe=$3

wine=""
for w in "${WINE:-}" /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then wine=$w; break; fi
done
if [ -z "$wine" ]; then
  echo "FAIL: no Wine found (Debian package wine64)"; exit 1
fi
wineserver=""
for w in "$(dirname "$wine")/wineserver" "$(dirname "$wine")/wineserver64" "$(command -v wineserver || true)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then wineserver=$w; break; fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  [ -n "$wineserver" ] && "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The Windows name of a Unix path (Wine maps / to drive Z:).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

t0=$(date +%s)
"$wine" wineboot --init >/dev/null 2>&1 || true
[ -n "$wineserver" ] && "$wineserver" -w || true
echo "prefix made in $(( $(date +%s) - t0 )) s"

status=0
case_failed=0
fail() { echo "FAIL: $*"; status=1; case_failed=1; }
passed() { [ "$case_failed" -ne 0 ] || echo "ok: $1"; }

# The INI look-up: the system's reader and the portable one on a table of
# files.
cp "$inicheck_exe" "$work/inicheck.exe"
if (cd "$work" && "$wine" inicheck.exe); then :; else fail "INI look-ups differ (exit $?)"; fi

dist=$work/dist
mkdir -p "$dist/sub" "$work/other" "$work/abs" "$work/root"
cp "$launcher_exe" "$dist/launcher.exe"
probes=("$dist" "$dist/sub" "$work/other" "$work/abs" "$work/root")
for d in "${probes[@]}"; do cp "$probe_exe" "$d/probe.exe"; done

clear_markers() { for d in "${probes[@]}"; do rm -f "$d/marker.txt" "$d/marker.txt.part"; done; }
run_launcher() {
  local rc=0
  (cd "$work" && "$wine" "$dist/launcher.exe") || rc=$?
  [ "$rc" -eq 0 ] || fail "$1: launcher exit code $rc"
}
# name, autorun.inf content (printf format), directory of the marker
# expected, and the marker's content (by default the probe's in that
# directory)
expect_start() {
  local name=$1 ini=$2 dir=$3 want=${4:-} got i
  case_failed=0
  clear_markers
  printf "$ini" >"$dist/autorun.inf"
  run_launcher "$name"
  for ((i = 0; i < 200; i++)); do
    [ -f "$dir/marker.txt" ] && break
    sleep 0.05
  done
  if [ ! -f "$dir/marker.txt" ]; then fail "$name: $dir/probe.exe did not start"; return; fi
  [ -n "$want" ] || want=$(printf 'started\n%s\n0' "$(winpath "$dir/probe.exe")")
  got=$(cat "$dir/marker.txt")
  [ "$got" = "$want" ] || fail "$name: marker holds '$got', expected '$want'"
  for d in "${probes[@]}"; do
    [ "$d" = "$dir" ] || [ ! -f "$d/marker.txt" ] || fail "$name: a marker in $d too"
  done
  passed "$name"
}
# name, autorun.inf content or "-" for no file
expect_nothing() {
  local name=$1 ini=$2
  case_failed=0
  clear_markers
  rm -f "$dist/autorun.inf"
  [ "$ini" = "-" ] || printf "$ini" >"$dist/autorun.inf"
  run_launcher "$name"
  # A started probe writes its marker within a fraction of a second (see
  # the cases above); wait well beyond that.
  sleep 2
  for d in "${probes[@]}"; do
    [ ! -f "$d/marker.txt" ] || fail "$name: something started in $d (marker.txt written)"
  done
  passed "$name"
}

# name, autorun.inf content: nothing starts, and the launcher shows its
# message box for a file it cannot start, with the value quoted (seen in
# Wine's trace of the call: Wine has no display here, so the box returns at
# once).
expect_refused() {
  local name=$1 ini=$2 trace=$work/relay.txt
  case_failed=0
  clear_markers
  printf "$ini" >"$dist/autorun.inf"
  local rc=0
  (cd "$work" && WINEDEBUG=+relay "$wine" "$dist/launcher.exe") 2>"$trace" || rc=$?
  [ "$rc" -eq 0 ] || fail "$name: launcher exit code $rc"
  sleep 2
  for d in "${probes[@]}"; do
    [ ! -f "$d/marker.txt" ] || fail "$name: something started in $d (marker.txt written)"
  done
  grep -q 'Call user32.MessageBoxA(.*Windows cannot find .*Make sure you typed the name correctly' "$trace" ||
    fail "$name: no message box"
  if grep -q 'Call shell32.ShellExecute' "$trace"; then fail "$name: the value reached the shell"; fi
  rm -f "$trace"
  passed "$name"
}

absdir=$(winpath "$work/abs")
rootdir=${work//\//\\}
expect_start "relative name" '[autorun]\r\nFILE=probe.exe\r\n' "$dist"
expect_start "subfolder name" '[autorun]\r\nicon=probe.exe\r\nlabel=sub\r\nFILE=sub\\probe.exe\r\n' "$dist/sub"
expect_start "parent folder kept" '[autorun]\r\nFILE=..\\other\\probe.exe\r\n' "$work/other"
expect_start "absolute name" "[autorun]\r\nFILE=${absdir//\\/\\\\}\\\\probe.exe\r\n" "$work/abs"
expect_start "root of the current drive" "[autorun]\r\nFILE=${rootdir//\\/\\\\}\\\\root\\\\probe.exe\r\n" "$work/root"
expect_start "names in other case, blanks, quotes" '[AutoRun]\r\n  file = "sub\\probe.exe"  \r\n' "$dist/sub"
# A file that is not a program is opened by its type's default action: a
# batch file runs in the command interpreter.
printf '@echo off\r\necho opened by its type>"%%~dp0marker.txt.part"\r\nmove /y "%%~dp0marker.txt.part" "%%~dp0marker.txt" >nul\r\n' >"$dist/sub/open.bat"
expect_start "document by its type" '[autorun]\r\nFILE=sub\open.bat\r\n' "$dist/sub" \
  "$(printf 'opened by its type\r')"
# The longest path the launcher hands over: 256 characters start, 257 do
# not (Wine itself would start both). The path is lengthened with ".\"
# segments and its parity set by the length of the probe's name.
dirw="$(winpath "$dist")\\"
k=$(( (256 - ${#dirw} - 5) / 2 ))
if (( (256 - ${#dirw} - 5) % 2 == 0 )); then name256=p.exe name257=pq.exe; else
  name256=pq.exe name257=p.exe; k=$(( (256 - ${#dirw} - 6) / 2 )); fi
dots=""
for ((i = 0; i < k; i++)); do dots+=".\\\\"; done
cp "$probe_exe" "$dist/$name256"
cp "$probe_exe" "$dist/$name257"
expect_start "path of 256 characters" "[autorun]\r\nFILE=${dots}${name256}\r\n" "$dist" \
  "$(printf 'started\n%s\n0' "$(winpath "$dist/$name256")")"
[ "$name257" = p.exe ] && dots+=".\\\\"
expect_nothing "path of 257 characters" "[autorun]\r\nFILE=${dots}${name257}\r\n"
expect_nothing "missing key" '[autorun]\r\nicon=probe.exe\r\nopen=probe.exe\r\n[other]\r\nFILE=probe.exe\r\n'
expect_nothing "empty value" '[autorun]\r\nFILE=\r\n'
expect_nothing "missing autorun.inf" -
# Values no Windows file name holds: a quote would let the shell read a
# second program out of the value.
otherdir=$(winpath "$work/other")
expect_refused "a quote and a second program" \
  "[autorun]\r\nFILE=sub\\\\open.bat\" & \"${otherdir//\\/\\\\}\\\\probe.exe\r\n"
expect_refused "a quote" '[autorun]\r\nFILE=pro"be.exe\r\n'
expect_refused "less than" '[autorun]\r\nFILE=pro<be.exe\r\n'
expect_refused "greater than" '[autorun]\r\nFILE=probe.exe>out.txt\r\n'
expect_refused "bar" '[autorun]\r\nFILE=probe.exe|sub\\probe.exe\r\n'
expect_refused "a control character" '[autorun]\r\nFILE=pro\tbe.exe\r\n'
expect_refused "an escape character" '[autorun]\r\nFILE=probe\033.exe\r\n'
# the sound value beside them still starts
expect_start "relative name again" '[autorun]\r\nFILE=probe.exe\r\n' "$dist"

echo "all cases in $(( $(date +%s) - t0 )) s"
exit $status
