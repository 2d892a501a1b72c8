#!/usr/bin/env bash
# Builds the five programs (release preset, without the tests), runs each
# once in mode "4" in a scratch folder and shows the resulting QUANTOMA.TXT
# converted to UTF-8.
set -euo pipefail
cd "$(dirname "$0")"
for need in cmake:cmake ninja:ninja-build g++:g++; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "demo.sh needs ${need%%:*} (apt-get install ${need#*:})" >&2; exit 2; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target ratenplan einmalplan zielkapital zielrente festgeld >/dev/null
bin="$PWD/build/release/modules"
scratch="$(mktemp -d)"
cd "$scratch"

"$bin/ratenplan"   "Sparplan Familie Muster" "" "Vorschlag vom 21.12.2026" \
                   0100 03 1996 03 0500 0500 0650 0800 4
"$bin/einmalplan"  "Einmalanlage Familie Muster" "" "Vorschlag vom 21.12.2026" \
                   0010000 01 1995 07 0500 0500 0600 0750 4
"$bin/zielkapital" "Sparziel Endkapital" "" "Vorschlag vom 21.12.2026" \
                   0001500 00 0750 J 00050000 0000250 00012000 15 2010 2030 4
"$bin/zielrente"   "Sparziel Monatsrente" "" "Vorschlag vom 21.12.2026" \
                   002000 25 0650 N 000480000 00000850 000095000 00 2001 2026 4
"$bin/festgeld"    "Festgeld Familie Muster" "" "Vorschlag vom 21.12.2026" \
                   001000000000 1996 01 05 1997 12 31 000000000000550000 000000000010550000 \
                   J 0550 00720 026 00011 001 4

# CR LF line ends and the closing CR FF of every report are shown as plain
# line breaks and a line of dashes.
iconv -f CP437 -t UTF-8 QUANTOMA.TXT | tr -d '\r' | sed 's/\f/\n---- form feed: end of report ----/'
echo
echo "The file itself: $scratch/QUANTOMA.TXT ($(wc -c <QUANTOMA.TXT) bytes, code page 437)"
