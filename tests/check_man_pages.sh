#!/usr/bin/env bash
# Renders every manual page as man -l does, under the C and the C.UTF-8
# locale, and fails on any warning; then checks that the German pages break
# words where German breaks them.
#
#   check_man_pages.sh --german PAGE... --english PAGE...
set -euo pipefail
status=0
german=()
pages=()
language=""
for argument in "$@"; do
  case "$argument" in
    --german | --english) language="$argument" ;;
    *)
      pages+=("$argument")
      [ "$language" = --german ] && german+=("$argument")
      ;;
  esac
done
((${#german[@]})) || { echo "check_man_pages.sh: no German page given" >&2; exit 2; }

# man as a person runs it: only the named locale, 80 columns.
man_in() {
  local locale="$1"
  shift
  env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u MANOPT -u MANPAGER -u PAGER \
    LANG="$locale" MANWIDTH=80 man "$@"
}

for page in "${pages[@]}"; do
  warnings="$(groff -t -ww -z -man -Tutf8 "$page" 2>&1)"
  for locale in C C.UTF-8; do
    for how in -l "--warnings -l"; do
      # shellcheck disable=SC2086 # two words for the second way
      said="$(man_in "$locale" $how "$page" 2>&1 >/dev/null)"
      [ -z "$said" ] || warnings+=$'\n'"LANG=$locale man $how: $said"
    done
  done
  if [ -n "$warnings" ]; then
    echo "$page:$warnings"; status=1
  else
    echo "$page: no warnings under C and C.UTF-8"
  fi
done

# Each German page's own set-up (everything before its NAME section) with a
# line too short for any syllable, so that each line shows one piece between
# two break points. The pieces are German syllables, worked out by hand; the
# English patterns would give "Zin-stage", "zwis-chen", "Nachkom-mas-tellen".
expected='Zins-ta-ge
zwi-schen
Stan-dard-feh-ler-aus-ga-be
Ein-zah-lun-gen
Über-gangs-re-ge-lung
An-füh-rungs-zei-chen
Nach-kom-ma-stel-len
Ka-pi-tal-ver-zehr'
words='Zinstage
zwischen
Standardfehlerausgabe
Einzahlungen
\(:Ubergangsregelung
Anf\(:uhrungszeichen
Nachkommastellen
Kapitalverzehr'
probe="$(mktemp)"
trap 'rm -f "$probe"' EXIT
for page in "${german[@]}"; do
  {
    sed -n '/^\.SH NAME/q;p' "$page"
    printf '.SH PROBE\n.ll 1n\n.na\n'
    while IFS= read -r word; do printf '%s\n.br\n' "$word"; done <<<"$words"
  } >"$probe"
  # Joined again: a piece ending in a hyphen (U+2010) continues on the next line.
  got="$(man_in C.UTF-8 -l "$probe" 2>/dev/null | sed -n '/^PROBE/,/^QUANTOMAT/p' | sed '1d;$d' |
    sed 's/^ *//; /^$/d' | python3 -c '
import sys
words, current = [], ""
for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    if line.endswith("\u2010"):
        current += line[:-1] + "-"
    else:
        words.append(current + line)
        current = ""
print("\n".join(words))')"
  if [ "$got" = "$expected" ]; then
    echo "$page: German hyphenation ($(echo "$got" | tr '\n' ' '))"
  else
    echo "$page: hyphenated otherwise than German does:"
    diff <(echo "$expected") <(echo "$got") || true
    status=1
  fi
done
exit $status
