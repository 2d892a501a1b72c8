#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks what lands where, then
# builds and runs the in-process launcher example against the package.
set -euo pipefail
build="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in ratenplan einmalplan zielkapital zielrente festgeld; do
  test -x "$work/prefix/bin/$program" || { echo "missing bin/$program"; exit 1; }
  test -f "$work/prefix/share/man/man1/$program.1" || { echo "missing man1/$program.1"; exit 1; }
done
test -f "$work/prefix/lib/cmake/quantomat/quantomatConfig.cmake" || { echo "missing package"; exit 1; }
cmake -S "$source_dir/examples/launcher" -B "$work/launcher" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/launcher" >/dev/null
mkdir "$work/run"
"$work/launcher/launcher" "$work/run"
# The installed program works from its new place.
(cd "$work/run" && "$work/prefix/bin/festgeld" "zu wenige") | grep -q "QUANTOMAT-Programm"
echo "installed and embedded: ok"
