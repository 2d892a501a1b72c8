#!/usr/bin/env bash
# Builds the fuzz harnesses with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time from a copy of
# the committed seed corpus. Any crash, leak or undefined behaviour fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for harness in report edit decimal render; do
  cp -r "fuzz/corpus/$harness" "$work/$harness"
  echo "fuzzing $harness for ${seconds}s"
  status=0
  "build/fuzz/fuzz/${harness}_fuzzer" -max_total_time="$seconds" -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/$harness" >"$work/$harness.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|INFO: seed corpus|#.*DONE)' "$work/$harness.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$harness.log"
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
      [ -e "$artifact" ] && { echo "artifact $(basename "$artifact"):"; od -An -c "$artifact" | head -n 20; }
    done
    echo "fuzzing $harness failed"
    exit 1
  fi
done
