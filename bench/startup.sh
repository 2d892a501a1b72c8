#!/usr/bin/env bash
# What a report costs through the launcher: `quantomat ratenplan` of 99
# years in mode 4 against the ratenplan program with the parameter list the
# launcher passes, both appending to QUANTOMA.TXT (start, compute, lock,
# journal, append, syncs, exit). Rounds of ten runs alternate the two, so
# that drift in the cost of a sync meets both alike. Needs hyperfine and
# python3.
#
#   bench/startup.sh [RUNS] [FOLDER]
#
# FOLDER is where the files are appended to (default: a fresh folder in
# TMPDIR); on a tmpfs such as /dev/shm a sync costs next to nothing, which
# shows the programs' own cost. Both programs run from copies in a fresh
# folder in TMPDIR, as installed ones would: a program as the linker wrote
# it starts measurably slower than a copy of it (its pages in the page
# cache map more slowly), and more so the larger one.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/need.sh
runs="${1:-300}"
folder="${2:-${TMPDIR:-/tmp}}"
need_hyperfine
need_python3
need_google_benchmark

cmake --preset bench >/dev/null
cmake --build --preset bench --target ratenplan quantomat >/dev/null
binaries="$(mktemp -d "${TMPDIR:-/tmp}/quantomat-bench-bin-XXXXXX")"
work="$(mktemp -d "$folder/quantomat-bench-XXXXXX")"
trap 'rm -rf "$work" "$binaries"' EXIT
cp build/bench/modules/ratenplan build/bench/quantomat/quantomat "$binaries/"
program="$binaries/ratenplan"
launcher="$binaries/quantomat"
cd "$work"

options=(ratenplan --titel1 Sparplan --titel2 Vorschlag --einzahlung 100 --start 03/1996 --laufzeit 99
  --agio 5 --zins 5 6,5 8)
mapfile -t list < <("$launcher" "${options[@]}" --parameter)
launcher_command="$(printf '%q ' "$launcher" "${options[@]}")"
program_command="$(printf '%q ' "$program" "${list[@]}")"
mkdir launcher program
(cd launcher && "$launcher" "${options[@]}")
(cd program && "$program" "${list[@]}")
cmp -s launcher/QUANTOMA.TXT program/QUANTOMA.TXT ||
  { echo "quantomat and the ratenplan program wrote different reports"; exit 1; }

per_round=10
rounds=$(( (runs + per_round - 1) / per_round ))
for round in $(seq 1 "$rounds"); do
  (cd launcher && hyperfine --shell=none --warmup 1 --runs "$per_round" --export-json "../launcher-$round.json" \
    --style none "$launcher_command" >/dev/null)
  (cd program && hyperfine --shell=none --warmup 1 --runs "$per_round" --export-json "../program-$round.json" \
    --style none "$program_command" >/dev/null)
done

python3 - "$rounds" <<'PY'
import json, statistics, sys
rounds = int(sys.argv[1])
def times(kind):
    return [t for r in range(1, rounds + 1) for t in json.load(open(f"{kind}-{r}.json"))["results"][0]["times"]]
launcher, program = times("launcher"), times("program")
def line(what, t):
    print(f"{what}: median {statistics.median(t) * 1000:.3f} ms, mean {statistics.mean(t) * 1000:.3f} ms "
          f"over {len(t)} runs")
line("quantomat ratenplan, 99 years, mode 4", launcher)
line("ratenplan program, the same list", program)
print(f"time ratio quantomat / program: median {statistics.median(launcher) / statistics.median(program):.3f}, "
      f"mean {statistics.mean(launcher) / statistics.mean(program):.3f} (goal <= 1.3)")
PY
