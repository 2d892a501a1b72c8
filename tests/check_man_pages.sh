#!/usr/bin/env bash
# Renders every manual page as man -l does and fails on any warning.
set -euo pipefail
status=0
for page in "$@"; do
  warnings="$( { groff -t -ww -z -man -Tutf8 "$page"; MANWIDTH=80 man -l "$page" >/dev/null; } 2>&1 )"
  if [ -n "$warnings" ]; then
    echo "$page:"; echo "$warnings"; status=1
  else
    echo "$page: no warnings"
  fi
done
exit $status
