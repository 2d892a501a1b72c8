#!/usr/bin/env bash
# What a user feels: one whole ratenplan run of 99 years in mode "4" (start,
# compute, lock, journal, append, syncs, exit) side by side with dd
# appending the same report bytes with one fsync and no computation, and
# with bench/minimal_append.c, which makes only the system calls of the
# journaled append (linked as a C program is by default, and statically, as
# the programs are in this build). Also the peak resident memory of each. Needs hyperfine
# and GNU time (Debian packages hyperfine and time).
#
#   bench/process.sh [RUNS] [FOLDER]
#
# FOLDER is where the files are appended to (default: a fresh folder in
# TMPDIR); on a tmpfs such as /dev/shm a sync costs next to nothing, which
# shows the programs' own cost.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/need.sh
runs="${1:-300}"
folder="${2:-${TMPDIR:-/tmp}}"
need_hyperfine
need_gnu_time
need_python3
need_google_benchmark

cmake --preset bench >/dev/null
cmake --build --preset bench --target ratenplan minimal_append minimal_append_static >/dev/null
program="$PWD/build/bench/modules/ratenplan"
minimal="$PWD/build/bench/bench/minimal_append"
minimal_static="$PWD/build/bench/bench/minimal_append_static"
work="$(mktemp -d "$folder/quantomat-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

args=(Sparplan "" Vorschlag 0100 03 1996 99 0500 0500 0650 0800 4)
"$program" "${args[@]}"
mv QUANTOMA.TXT report.bin
quoted="$(printf '%q ' "$program" "${args[@]}")"
dd_command="dd if=report.bin of=DD.TXT oflag=append conv=notrunc,fsync status=none"
minimal_command="$minimal report.bin"
"$minimal" report.bin && cmp -s QUANTOMA.TXT report.bin || { echo "minimal_append did not append the report"; exit 1; }
rm QUANTOMA.TXT

# Rounds of ten runs that alternate the three commands, so that drift in the
# cost of an fsync meets all alike; the ratio is taken over all runs of all
# rounds. Each appends to its own file in the same folder.
per_round=10
rounds=$(( (runs + per_round - 1) / per_round ))
mkdir program minimal minimal_static
for round in $(seq 1 "$rounds"); do
  (cd program && hyperfine --shell=none --warmup 1 --runs "$per_round" --export-json "../program-$round.json" \
    --style none "$quoted" >/dev/null)
  (cd minimal && hyperfine --shell=none --warmup 1 --runs "$per_round" --export-json "../minimal-$round.json" \
    --style none "$minimal $work/report.bin" >/dev/null)
  (cd minimal_static && hyperfine --shell=none --warmup 1 --runs "$per_round" \
    --export-json "../minimal_static-$round.json" --style none "$minimal_static $work/report.bin" >/dev/null)
  hyperfine --shell=none --warmup 1 --runs "$per_round" --export-json "dd-$round.json" \
    --style none "$dd_command" >/dev/null
done

python3 - "$rounds" <<'PY'
import json, statistics, sys
rounds = int(sys.argv[1])
def times(kind):
    return [t for r in range(1, rounds + 1) for t in json.load(open(f"{kind}-{r}.json"))["results"][0]["times"]]
program, minimal, dd = times("program"), times("minimal"), times("dd")
minimal_static = times("minimal_static")
def line(what, t):
    print(f"{what}: median {statistics.median(t) * 1000:.3f} ms, mean {statistics.mean(t) * 1000:.3f} ms "
          f"over {len(t)} runs")
line("ratenplan 99 years, mode 4 (journaled)", program)
line("minimal C program, same system calls", minimal)
line("the same linked statically", minimal_static)
line("dd append + one fsync, same bytes", dd)
for what, base in (("minimal program", minimal), ("minimal program linked statically", minimal_static),
                   ("dd", dd)):
    print(f"time ratio ratenplan / {what}: median {statistics.median(program) / statistics.median(base):.3f}, "
          f"mean {statistics.mean(program) / statistics.mean(base):.3f}"
          + {"minimal program": " (goal <= 1.10)",
             "minimal program linked statically": " (both without the dynamic loader)",
             "dd": " (dd syncs once, the journal four times)"}[what])
PY

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
ratenplan_kb="$(peak "$program" "${args[@]}")"
dd_kb="$(peak dd if=report.bin of=DD.TXT oflag=append conv=notrunc,fsync status=none)"
echo "peak resident memory: ratenplan ${ratenplan_kb} kB, dd ${dd_kb} kB," \
  "ratio $(python3 -c "print(f'{$ratenplan_kb / $dd_kb:.2f}')") (goal <= 1.5)"
