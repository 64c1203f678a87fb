#!/usr/bin/env bash
# usage: imports.sh OBJDUMP LAUNCHER64.EXE LAUNCHER32.EXE
# Checks that the cross-built launchers are Windows GUI programs of the
# right word size that import system DLLs only (no C++ runtime, libgcc or
# thread library DLL: those are linked in).
set -euo pipefail
objdump=$1
system_dlls="kernel32.dll user32.dll shell32.dll ole32.dll msvcrt.dll advapi32.dll"
status=0
check() {
  local exe=$1 magic=$2 out dll
  if ! out=$("$objdump" -p "$exe"); then
    echo "FAIL: $objdump cannot read $exe"; status=1; return
  fi
  if ! grep -Eq "^Magic[[:space:]]+$magic\b" <<<"$out"; then
    echo "FAIL: $exe: optional header magic is not $magic"; status=1
  fi
  if ! grep -Eq '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' <<<"$out"; then
    echo "FAIL: $exe: not a Windows GUI program"; status=1
  fi
  for fn in GetModuleFileNameA GetPrivateProfileStringA ShellExecuteA; do
    grep -Eq "[[:space:]]$fn\b" <<<"$out" || { echo "FAIL: $exe does not import $fn"; status=1; }
  done
  local dlls
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$out" | tr 'A-Z' 'a-z')
  if [ -z "$dlls" ]; then
    echo "FAIL: $exe: no imports found"; status=1
  fi
  for dll in $dlls; do
    case " $system_dlls " in
      *" $dll "*) ;;
      *) echo "FAIL: $exe imports $dll, not a system DLL"; status=1 ;;
    esac
  done
  echo "$exe: magic $magic, GUI, imports:" $dlls
}
check "$2" 020b
check "$3" 010b
exit $status
