#!/usr/bin/env bash
# Load on the web server: 64 clients at once for 10 seconds on each of three
# addresses (the report bytes, the result page with its chart, the PDF), with
# the requests per second, the 99th percentile latency, the errors and the
# server's resident memory before and after; then the PDF at 1 and at 16
# connections; then hostile clients (bench/web_hostile.py: 1 000 that trickle
# half a head and 100 kept-alive PDF clients; then 256 clients of the
# heaviest result page; then 1 000 trickling ones against a second server
# limited to 256 descriptors) beside 50 normal requests each time.
#
#   bench/web_load.sh [QUANTOMAT] [SECONDS]   (default build/ci/quantomat/quantomat, 10)
set -euo pipefail
source "$(dirname "$0")/need.sh"
need wrk wrk command -v wrk
need_python3
program="${1:-build/ci/quantomat/quantomat}"
seconds="${2:-10}"
[ -x "$program" ] || { echo "no program at $program; build it first" >&2; exit 2; }

log="$(mktemp)"
"$program" serve --listen 127.0.0.1:0 2>"$log" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 50); do grep -q 'http://' "$log" && break; sleep 0.1; done
base="$(grep -o 'http://[0-9.:]*' "$log" | head -n 1)"
[ -n "$base" ] || { echo "the server did not start:" >&2; cat "$log" >&2; exit 1; }
rss() { awk '/^VmRSS/ { print $2 " kB" }' "/proc/$server/status"; }

festgeld="titel1=Festgeld&titel2=Vorschlag&kapital=10.000%2C00&zinssatz=5%2C5&von=05.01.1996&bis=31.12.1997&verzinsung=J&zinsmethode=30%2F360"
ratenplan="titel1=Sparplan&titel2=Vorschlag&einzahlung=100&start=03%2F1996&laufzeit=30&agio=5&zins=5+6%2C5+8"
echo "server $base, cores $(nproc), resident memory at start: $(rss)"
failed=0
for target in "/festgeld.txt?$festgeld" "/ratenplan?$ratenplan" "/festgeld.pdf?$festgeld"; do
  echo
  echo "wrk -t4 -c64 -d${seconds}s --latency '$base${target%%\?*}?...'"
  out="$(wrk -t4 -c64 -d"${seconds}s" --latency "$base$target")"
  echo "$out" | grep -E 'requests in|Requests/sec|99%|Socket errors|Non-2xx' || true
  echo "$out" | grep -qE 'Socket errors|Non-2xx' && failed=1
  echo "resident memory after: $(rss)"
done
# PDFs are drawn in every drawing process at once: 16 connections against
# one, each request a PDF of its own figures (none sent from the cache).
cold="$(dirname "$0")/own_figures.lua"
pdf_rate() {
  wrk -t"$1" -c"$2" -d"${seconds}s" -s "$cold" "$base" | awk '/Requests\/sec/ { print $2 }'
}
one="$(pdf_rate 1 1)"
sixteen="$(pdf_rate 4 16)"
cores="$(nproc)"
echo
python3 - "$one" "$sixteen" "$cores" <<'PY'
import sys
one, sixteen, cores = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
goal = 0.4 * min(cores, 16)
print(f"PDF of its own figures at 1 connection: {one:.0f}/s; at 16: {sixteen:.0f}/s; ratio {sixteen / one:.2f} "
      f"(goal at least {goal:.1f})")
PY

echo
echo "hostile clients:"
port="${base##*:}"
hostile_seconds="$((seconds > 15 ? seconds : 15))"
python3 "$(dirname "$0")/web_hostile.py" "$port" "$server" "$hostile_seconds" || failed=1
echo
echo "256 clients of the heaviest result page:"
python3 "$(dirname "$0")/web_hostile.py" "$port" "$server" "$hostile_seconds" 0 0 256 || failed=1

# A server limited to 256 descriptors (ulimit -n 256) under 1 000 slow clients.
limited_log="$(mktemp)"
(ulimit -n 256 && exec "$program" serve --listen 127.0.0.1:0) 2>"$limited_log" &
limited=$!
for _ in $(seq 50); do grep -q 'http://' "$limited_log" && break; sleep 0.1; done
limited_port="$(grep -o 'http://[0-9.:]*' "$limited_log" | head -n 1)"
limited_port="${limited_port##*:}"
echo
echo "a server with 256 descriptors:"
python3 "$(dirname "$0")/web_hostile.py" "$limited_port" "$limited" "$hostile_seconds" 1000 0 || failed=1
kill -TERM "$limited"
wait "$limited" || { echo "the limited server's exit status: $?"; failed=1; }
rm -f "$limited_log"

# Memory stays bounded: another round does not grow it by much.
before="$(rss)"
wrk -t4 -c64 -d"${seconds}s" "$base/festgeld.txt?$festgeld" >/dev/null
echo
echo "resident memory before and after one more round of the report bytes: $before, $(rss)"
kill -TERM "$server"
wait "$server" && echo "the server stopped cleanly" || { echo "the server's exit status: $?"; failed=1; }
trap 'rm -f "$log"' EXIT
exit "$failed"
