#!/usr/bin/env bash
# Runs the five programs end to end under valgrind: a report to the file, a
# report to a printer capture file, a refused list and a channel failure.
# Any memory error or leak fails.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
: >lp.bin
run() {
  local expect="$1"; shift
  local status=0
  QUANTOMAT_LPT1="${LPT:-$work/lp.bin}" valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect "$@" >/dev/null 2>"$work/err" || status=$?
  if [ "$status" -ne "$expect" ]; then
    echo "FAILED (status $status, expected $expect): $*"; cat "$work/err"; exit 1
  fi
  echo "ok (status $status): $(basename "$1") ... ${*: -1}"
}
for mode in 4 2; do
  run 0 "$bin/ratenplan" "Titel eins" x "Titel zwei" 0100 03 1996 99 0500 0500 0650 0800 "$mode"
  run 0 "$bin/einmalplan" "Titel eins" x "Titel zwei" 0010000 01 1995 99 0500 0500 0600 0750 "$mode"
  run 0 "$bin/zielkapital" "Titel eins" x "Titel zwei" 0001500 00 0750 J 00050000 0000250 00012000 15 2010 2030 "$mode"
  run 0 "$bin/zielrente" "Titel eins" x "Titel zwei" 002000 25 1025 N 999999999 12345678 000000000 15 1998 0000 "$mode"
  run 0 "$bin/festgeld" "Titel eins" x "Titel zwei" 001000000000 1996 01 05 1997 12 31 \
    000000000000550000 000000000010550000 J 0550 00720 026 00011 001 "$mode"
done
run 0 "$bin/festgeld" "zu wenige Parameter"
run 0 "$bin/ratenplan" "Titel eins" x "Titel zwei" 0100 03 1996 03 0500 0500 0650 0800 9
LPT=/nonexistent/lp0 run 32 "$bin/einmalplan" "Titel eins" x "Titel zwei" 0010000 01 1995 01 0500 0500 0600 0750 1
