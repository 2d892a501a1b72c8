#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks what lands where, then
# builds and runs the in-process launcher example against the package.
set -euo pipefail
build="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in ratenplan einmalplan zielkapital zielrente festgeld quantomat; do
  test -x "$work/prefix/bin/$program" || { echo "missing bin/$program"; exit 1; }
  test -f "$work/prefix/share/man/man1/$program.1" || { echo "missing man1/$program.1"; exit 1; }
  test -f "$work/prefix/share/man/en/man1/$program.1" || { echo "missing en/man1/$program.1"; exit 1; }
done
# man finds the German page, and the English one where English is asked for
# (man, like gettext, reads LANGUAGE only under a locale other than C).
if command -v man >/dev/null; then
  for program in ratenplan einmalplan zielkapital zielrente festgeld quantomat; do
    for case in ":man1" "en:en/man1" "de:man1" "en_GB:en/man1"; do
      language="${case%%:*}" expected="$work/prefix/share/man/${case#*:}/$program.1"
      page="$(env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 LANGUAGE="$language" \
        MANPATH="$work/prefix/share/man" man -w "$program")"
      [ "$page" = "$expected" ] || { echo "LANGUAGE=$language man -w $program: $page, not $expected"; exit 1; }
    done
  done
fi
test -f "$work/prefix/lib/cmake/quantomat/quantomatConfig.cmake" || { echo "missing package"; exit 1; }
cmake -S "$source_dir/examples/launcher" -B "$work/launcher" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/launcher" >/dev/null
mkdir "$work/run"
"$work/launcher/launcher" "$work/run"
# The installed program works from its new place.
(cd "$work/run" && "$work/prefix/bin/festgeld" "zu wenige") | grep -q "QUANTOMAT-Programm"
# The installed launcher writes a report from a person's figures.
mkdir "$work/launched"
(cd "$work/launched" && "$work/prefix/bin/quantomat" festgeld --kapital 10.000,00 --zinssatz 5,5 \
  --von 05.01.1996 --bis 31.12.1997 --verzinsung J)
grep -q "Zinsertrag" <(iconv -f CP437 -t UTF-8 "$work/launched/QUANTOMA.TXT") \
  || { echo "the installed quantomat wrote no report"; exit 1; }
# Drawing runs in the installed helper, found beside the program's own file,
# also when the program is started through a link elsewhere.
for helper in quantomat-render quantomat-serve; do
  test -x "$work/prefix/libexec/quantomat/$helper" || { echo "missing libexec/quantomat/$helper"; exit 1; }
done
ln -s "$work/prefix/bin/quantomat" "$work/linked-quantomat"
(cd "$work/launched" && "$work/linked-quantomat" render QUANTOMA.TXT -o - --format text) | grep -q "Zinsertrag" \
  || { echo "the installed quantomat render drew nothing"; exit 1; }
echo "installed and embedded: ok"
