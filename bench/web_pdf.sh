#!/usr/bin/env bash
# The PDF of the web page in interleaved rounds, each a ratio of requests
# per second measured side by side:
#   repeated: the same PDF again and again (sent from the answer cache)
#             against nginx serving the very bytes as a static file;
#   cold:     every request a PDF of its own figures (drawn each time)
#             against another build of quantomat (today's server) asked
#             the same way.
#
#   bench/web_pdf.sh [QUANTOMAT] [OTHER_QUANTOMAT] [ROUNDS] [SECONDS]
#     (default build/release/quantomat/quantomat, none, 5, 5; without
#     OTHER_QUANTOMAT the cold rounds are left out)
set -euo pipefail
source "$(dirname "$0")/need.sh"
need wrk wrk command -v wrk
need nginx nginx-light test -x /usr/sbin/nginx
need_python3
program="${1:-build/release/quantomat/quantomat}"
other="${2:-}"
rounds="${3:-5}"
seconds="${4:-5}"
[ -x "$program" ] || { echo "no program at $program; build it first" >&2; exit 2; }
[ -z "$other" ] || [ -x "$other" ] || { echo "no program at $other" >&2; exit 2; }

work="$(mktemp -d)"
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts quantomat serve (the program and its arguments) in the background,
# its standard error into the log.
start_quantomat() {
  local log="$1"
  shift
  "$@" </dev/null >/dev/null 2>"$log" &
  servers+=("$!")
}
# The address the server of the log says it listens on.
base_of() {
  for _ in $(seq 100); do grep -q 'http://' "$1" && break; sleep 0.1; done
  grep -o 'http://[0-9.:]*' "$1" | head -n 1
}

festgeld="titel1=Festgeld&titel2=Vorschlag&kapital=10.000%2C00&zinssatz=5%2C5&von=05.01.1996&bis=31.12.1997&verzinsung=J&zinsmethode=30%2F360"
start_quantomat "$work/new.log" "$program" serve --listen 127.0.0.1:0
new="$(base_of "$work/new.log")"
[ -n "$new" ] || { echo "quantomat serve did not start" >&2; exit 1; }
curl_get() { python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' "$1"; }

# nginx with the same PDF as a static file, one worker per core, on a free port.
mkdir -p "$work/www" "$work/nginx"
curl_get "$new/festgeld.pdf?$festgeld" >"$work/www/festgeld.pdf"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  types { application/pdf pdf; }
  server { listen 127.0.0.1:$port; root $work/www; }
}
EOF
[ "$(id -u)" = 0 ] && sed -i '1i user root;' "$work/nginx/nginx.conf"
/usr/sbin/nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" </dev/null >/dev/null 2>&1 &
servers+=("$!")
for _ in $(seq 50); do curl_get "http://127.0.0.1:$port/festgeld.pdf" >/dev/null 2>&1 && break; sleep 0.1; done
cmp -s "$work/www/festgeld.pdf" <(curl_get "http://127.0.0.1:$port/festgeld.pdf") ||
  { echo "nginx does not serve the PDF" >&2; exit 1; }

own="$(dirname "$0")/own_figures.lua"
rate() {  # URL [wrk options...]: requests per second
  local url="$1"
  shift
  wrk -t4 -c64 -d"${seconds}s" "$@" "$url" | awk '/Requests\/sec/ { print $2 }'
}

if [ -n "$other" ]; then
  start_quantomat "$work/old.log" "$other" serve --listen 127.0.0.1:0
  old="$(base_of "$work/old.log")"
  [ -n "$old" ] || { echo "the other quantomat serve did not start" >&2; exit 1; }
fi
echo "PDF of $(stat -c %s "$work/www/festgeld.pdf") bytes; wrk -t4 -c64 -d${seconds}s; $(nproc) cores"
repeated=()
cold=()
for round in $(seq "$rounds"); do
  # Each pair in turn, the order changing from round to round.
  if [ $((round % 2)) = 1 ]; then
    q="$(rate "$new/festgeld.pdf?$festgeld")"
    n="$(rate "http://127.0.0.1:$port/festgeld.pdf")"
  else
    n="$(rate "http://127.0.0.1:$port/festgeld.pdf")"
    q="$(rate "$new/festgeld.pdf?$festgeld")"
  fi
  repeated+=("$q $n")
  line="round $round: repeated PDF $q/s, nginx $n/s"
  if [ -n "$other" ]; then
    if [ $((round % 2)) = 1 ]; then
      c="$(rate "$new" -s "$own")"
      o="$(rate "$old" -s "$own")"
    else
      o="$(rate "$old" -s "$own")"
      c="$(rate "$new" -s "$own")"
    fi
    cold+=("$c $o")
    line="$line; cold PDF $c/s, the other $o/s"
  fi
  echo "$line"
done
python3 - "${repeated[@]}" -- "${cold[@]}" <<'PY'
import statistics, sys
args = sys.argv[1:]
cut = args.index("--")
def ratios(pairs):
    return [float(a) / float(b) for a, b in (p.split() for p in pairs)]
repeated = ratios(args[:cut])
print(f"repeated PDF / nginx: median {statistics.median(repeated):.3f} "
      f"(rounds {min(repeated):.3f} to {max(repeated):.3f}; goal at least 0.3)")
if args[cut + 1:]:
    cold = ratios(args[cut + 1:])
    print(f"cold PDF / the other build: median {statistics.median(cold):.2f} "
          f"(rounds {min(cold):.2f} to {max(cold):.2f})")
PY
