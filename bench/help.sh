#!/usr/bin/env bash
# What help and a mistyped option cost: `quantomat --help` and
# `quantomat ratenplan --kapitel 5` (a mistyped option, exit status 2)
# against a static program that does nothing (bench/noop.c), in rounds of
# ten runs of each in turn, so that a busy machine meets all three alike.
# Both programs run from copies, as bench/startup.sh explains. Needs
# hyperfine and python3.
#
#   bench/help.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/need.sh
runs="${1:-300}"
need_hyperfine
need_python3
need_google_benchmark

cmake --preset bench >/dev/null
cmake --build --preset bench --target quantomat noop_static >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/quantomat-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp build/bench/quantomat/quantomat build/bench/bench/noop_static "$work/"
launcher="$work/quantomat"
noop="$work/noop_static"
cd "$work"

commands=("$noop" "$launcher --help" "$launcher ratenplan --kapitel 5")
per_round=10
rounds=$(( (runs + per_round - 1) / per_round ))
for round in $(seq 1 "$rounds"); do
  for k in 0 1 2; do
    # The mistyped option ends with status 2, which hyperfine warns about.
    hyperfine --shell=none --ignore-failure --warmup 1 --runs "$per_round" --style none \
      --export-json "$work/$k-$round.json" "${commands[$k]}" 2>&1 >/dev/null |
      { grep -v "Ignoring non-zero exit code" >&2 || true; }
  done
done

python3 - "$rounds" <<'PY'
import json, statistics, sys
rounds = int(sys.argv[1])
def times(k):
    return [t for r in range(1, rounds + 1) for t in json.load(open(f"{k}-{r}.json"))["results"][0]["times"]]
noop = statistics.median(times(0))
print(f"no-op static program: median {noop * 1000:.3f} ms over {len(times(0))} runs")
for k, what in ((1, "quantomat --help"), (2, "quantomat ratenplan --kapitel 5")):
    t = statistics.median(times(k))
    print(f"{what}: median {t * 1000:.3f} ms, {t / noop:.3f} x the no-op program (goal <= 1.5)")
PY
