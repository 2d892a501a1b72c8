#!/usr/bin/env bash
# Builds the launcher quantomat (release preset, without the tests), writes
# all five reports from a person's own figures in mode "4" into a scratch
# folder and shows the resulting QUANTOMA.TXT converted to UTF-8.
set -euo pipefail
cd "$(dirname "$0")"
for need in cmake:cmake ninja:ninja-build g++:g++ iconv:libc-bin; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "demo.sh needs ${need%%:*} (apt-get install ${need#*:})" >&2; exit 2; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target quantomat >/dev/null
quantomat="$PWD/build/release/quantomat/quantomat"
scratch="$(mktemp -d)"
cd "$scratch"

titel2="Vorschlag vom 21.12.2026"
# 100 DM a month from March 1996 for 3 years, 5 % premium, at 5, 6,5 and 8 %.
"$quantomat" ratenplan   --titel1 "Sparplan Familie Muster" --titel2 "$titel2" \
                         --einzahlung 100 --start 03/1996 --laufzeit 3 --agio 5 --zins 5 6,5 8
# 10.000 DM once in January 1995 for 7 years, 5 % premium, at 5, 6 and 7,5 %.
"$quantomat" einmalplan  --titel1 "Einmalanlage Familie Muster" --titel2 "$titel2" \
                         --einzahlung 10.000 --start 01/1995 --laufzeit 7 --agio 5 --zins 5 6 7,5
# 50.000 DM after 15 years at 7,5 %, then used up over 15 years.
"$quantomat" zielkapital --titel1 "Sparziel Endkapital" --titel2 "$titel2" \
                         --endkapital 50.000 --laufzeit 15 --rendite 7,5 --sparjahr 2010 \
                         --kapitalverzehr 15
# 2.000 DM a month for ever, after 25 years of saving at 6,5 %.
"$quantomat" zielrente   --titel1 "Sparziel Monatsrente" --titel2 "$titel2" \
                         --rente 2.000 --laufzeit 25 --rendite 6,5 --sparjahr 2001 \
                         --ohne-kapitalverzehr
# 10.000,00 DM at 5,5 % from 5 January 1996 to the end of 1997, yearly compounding.
"$quantomat" festgeld    --titel1 "Festgeld Familie Muster" --titel2 "$titel2" \
                         --kapital 10.000,00 --zinssatz 5,5 --von 05.01.1996 --bis 31.12.1997 \
                         --verzinsung J

# CR LF line ends and the closing CR FF of every report are shown as plain
# line breaks and a line of dashes.
iconv -f CP437 -t UTF-8 QUANTOMA.TXT | tr -d '\r' | sed 's/\f/\n---- form feed: end of report ----/'
echo
echo "The file itself: $scratch/QUANTOMA.TXT ($(wc -c <QUANTOMA.TXT) bytes, code page 437)"
