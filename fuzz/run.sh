#!/usr/bin/env bash
# Builds the fuzz harnesses with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time from a copy of
# the committed seed corpus. Any crash, leak or undefined behaviour fails.
# The last line gives the totals: executions per harness and crashes found.
#
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
command -v clang++ >/dev/null || { echo "fuzz/run.sh needs clang++ (apt-get install clang)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The libFuzzer and sanitizer runtimes come in a package of their own.
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$work/probe" 2>/dev/null ||
  { echo "fuzz/run.sh needs the libFuzzer runtime" \
      "(apt-get install libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev)" >&2; exit 2; }
cmake --preset fuzz >/dev/null
totals=()
crashes=0
for harness in report edit decimal render; do
  # Only the harness and what it links: the other programs are not fuzzed.
  cmake --build --preset fuzz --target "${harness}_fuzzer"
  cp -r "fuzz/corpus/$harness" "$work/$harness"
  mkdir "$work/$harness-artifacts"
  echo "fuzzing $harness for ${seconds}s"
  status=0
  "build/fuzz/fuzz/${harness}_fuzzer" -max_total_time="$seconds" -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/$harness-artifacts/" "$work/$harness" \
    >"$work/$harness.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|INFO: seed corpus|#.*DONE)' "$work/$harness.log" || true
  runs="$(awk '/^stat::number_of_executed_units:/ {print $2}' "$work/$harness.log" | tail -n 1)"
  totals+=("$harness ${runs:-?} runs")
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$harness.log"
    found=0
    for artifact in "$work/$harness-artifacts"/*; do
      [ -e "$artifact" ] || continue
      found=$((found + 1))
      echo "artifact $(basename "$artifact"):"
      od -An -c "$artifact" | head -n 20
    done
    # A failed run without an artifact still counts as one finding.
    crashes=$((crashes + (found > 0 ? found : 1)))
    echo "fuzzing $harness failed (exit status $status)"
  fi
done
summary="$(printf '%s, ' "${totals[@]}")"
echo "fuzz totals: ${summary%, }; crashes $crashes"
[ "$crashes" -eq 0 ]
