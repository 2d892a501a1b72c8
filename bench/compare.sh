#!/usr/bin/env bash
# The ratios of the Google Benchmark programs, measured with their
# repetitions interleaved at random, so that a machine busy with other work
# meets every benchmark alike: each decimal operation against GMP, a PNG
# page against a PDF page (the same ratenplan of 99 years: three report pages
# and a chart), a 99-year monthly sparplan with Dynamik against ratenplan's
# 99 years (each prepared and built in process), and a solve for the rate
# against one table of the same plan. Medians over the repetitions. Needs
# Google Benchmark and python3 (Debian packages libbenchmark-dev, python3).
#
#   bench/compare.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/need.sh
repetitions="${1:-20}"
need_python3
need_google_benchmark

cmake --preset bench >/dev/null
cmake --build --preset bench --target decimal_bench render_bench sparplan_bench >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/quantomat-compare-XXXXXX")"
trap 'rm -rf "$work"' EXIT

flags=(--benchmark_repetitions="$repetitions" --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true
       --benchmark_report_aggregates_only=true --benchmark_format=json)
build/bench/bench/decimal_bench "${flags[@]}" >"$work/decimal.json" 2>/dev/null
build/bench/bench/render_bench --benchmark_filter='draw_p' "${flags[@]}" >"$work/render.json" 2>/dev/null
build/bench/bench/sparplan_bench "${flags[@]}" >"$work/sparplan.json" 2>/dev/null

python3 - "$work/decimal.json" "$work/render.json" "$repetitions" "$work/sparplan.json" <<'PY'
import json, sys
def medians(path):
    runs = json.load(open(path))["benchmarks"]
    return {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
decimal, render = medians(sys.argv[1]), medians(sys.argv[2])
plans = medians(sys.argv[4])
print(f"medians of {sys.argv[3]} interleaved repetitions")
for name, run in decimal.items():
    if not name.endswith("/decimal"):
        continue
    op = name.split("/")[0]
    gmp = decimal[op + "/gmp"]["real_time"]
    goal = " (goal >= 2)" if op == "divide" else ""
    print(f"{op}: decimal {run['real_time']:.1f} ns, GMP {gmp:.1f} ns, GMP / decimal {gmp / run['real_time']:.2f}{goal}")
pdf, png = render["ratenplan_99_years/draw_pdf"], render["ratenplan_99_years/draw_png"]
pages = png["files"]  # a file per sheet; the PDF has the same sheets in one
print(f"per page: PDF {pdf['real_time'] / pages:.2f} ms, PNG {png['real_time'] / pages:.2f} ms, "
      f"PNG / PDF {png['real_time'] / pdf['real_time']:.2f} (goal <= 3)")
rp, sp = plans["BM_Ratenplan99Years"]["real_time"], plans["BM_Sparplan99Years"]["real_time"]
table, solve = plans["BM_SparplanTable"]["real_time"], plans["BM_SparplanSolveRate"]["real_time"]
print(f"99 years in process: sparplan {sp:.0f} us, ratenplan {rp:.0f} us, sparplan / ratenplan {sp / rp:.2f} (goal <= 3)")
print(f"sparplan's table {table:.0f} us, a solve for the rate {solve:.0f} us "
      f"({plans['BM_SparplanSolveRate']['tries']:.0f} tries), solve / table {solve / table:.1f} (goal <= 50)")
PY
