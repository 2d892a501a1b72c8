#!/usr/bin/env bash
# A batch of 99-year ratenplan reports: `quantomat ratenplan --csv`, which
# checks every row, then streams the reports into QUANTOMA.TXT in blocks,
# against bench/batch_in_memory.cc, which builds the whole batch in memory
# and appends it in one write. Prints the time and the peak resident memory
# of each, and their ratios. With --sparplan the rows are 99-year monthly
# savings plans with a Dynamik and inflation instead. Needs GNU time and
# python3.
#
#   bench/batch.sh [--sparplan] [ROWS...] [-- FOLDER]
#
# ROWS default to 10000 100000; FOLDER (default: TMPDIR) is where the files
# go: a batch of N rows writes about N * 8.5 KB, twice (once above 200000
# rows, which are not built in memory).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/need.sh
counts=()
folder="${TMPDIR:-/tmp}"
report=ratenplan
while (($#)); do
  if [[ "$1" == "--" ]]; then folder="$2"; shift 2
  elif [[ "$1" == "--sparplan" ]]; then report=sparplan; shift
  else counts+=("$1"); shift; fi
done
((${#counts[@]})) || counts=(10000 100000)
need_gnu_time
need_python3
need_google_benchmark

cmake --preset bench >/dev/null
cmake --build --preset bench --target quantomat batch_in_memory >/dev/null
launcher="$PWD/build/bench/quantomat/quantomat"
in_memory="$PWD/build/bench/bench/batch_in_memory"
work="$(mktemp -d "$folder/quantomat-batch-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seconds and peak kB of a command run in folder $1.
measure() {
  local where="$1"; shift
  (cd "$where" && /usr/bin/time -f '%e %M' -o ../measure.txt "$@" >/dev/null)
  cat measure.txt
}

for rows in "${counts[@]}"; do
  python3 - "$rows" "$report" >rows.csv <<'PY'
import sys
if sys.argv[2] == "sparplan":
    print("titel1;anfangskapital;sparrate;beginn;jahre;zins;dynamik-prozent;inflation")
    for i in range(int(sys.argv[1])):
        print(f"Plan {i};{i % 10000},00;{25 + i % 500},50;01.{1 + i % 12:02d}.1926;99;{1 + i % 5},{i % 1000:03d};"
              f"{i % 4},5;2")
else:
    print("titel1,einzahlung,start,laufzeit,zins,agio")
    for i in range(int(sys.argv[1])):
        print(f"Plan {i},{100 + i % 900},{1 + i % 12:02d}/1996,99,\"5 6,5 {7 + i % 3}\",{i % 5}")
PY
  mkdir -p streamed whole
  rm -f streamed/QUANTOMA.TXT whole/QUANTOMA.TXT
  read -r streamed_s streamed_kb < <(measure streamed "$launcher" "$report" --csv ../rows.csv)
  if ((rows > 200000)); then
    # Whole in memory this would take about 12 KB a row.
    python3 -c "import sys; r, s, kb = sys.argv[1:]; print(f'{int(r):>8} rows: streamed {float(s):.2f} s, ' \
      f'{int(kb) / 1024:.1f} MiB peak (too large to build in memory)')" "$rows" "$streamed_s" "$streamed_kb"
    rm -f streamed/QUANTOMA.TXT
    continue
  fi
  read -r whole_s whole_kb < <(measure whole "$in_memory" "$report" ../rows.csv)
  cmp -s streamed/QUANTOMA.TXT whole/QUANTOMA.TXT || { echo "the two batches differ"; exit 1; }
  bytes=$(stat -c %s streamed/QUANTOMA.TXT)
  python3 - "$rows" "$bytes" "$streamed_s" "$streamed_kb" "$whole_s" "$whole_kb" <<'PY'
import sys
rows, size, s_s, s_kb, w_s, w_kb = sys.argv[1:]
print(f"{int(rows):>8} rows, {int(size) / 2**20:.0f} MiB: streamed {float(s_s):.2f} s, {int(s_kb) / 1024:.1f} MiB peak; "
      f"in memory {float(w_s):.2f} s, {int(w_kb) / 1024:.1f} MiB peak; "
      f"time ratio {float(s_s) / float(w_s):.2f} (goal <= 1.3)")
PY
  rm -f streamed/QUANTOMA.TXT whole/QUANTOMA.TXT
done
