# Sourced by the benchmark scripts. need WHAT PACKAGE CHECK...: unless the
# command CHECK succeeds, says which Debian package brings WHAT and ends the
# script with status 2.
need() {
  local what="$1" package="$2"
  shift 2
  "$@" >/dev/null 2>&1 ||
    { echo "bench/$(basename "$0") needs $what (apt-get install $package)" >&2; exit 2; }
}

# The usual needs, by name.
need_hyperfine() { need hyperfine hyperfine command -v hyperfine; }
need_gnu_time() { need "GNU time" time test -x /usr/bin/time; }
need_python3() { need python3 python3 command -v python3; }
need_google_benchmark() { need "Google Benchmark" libbenchmark-dev test -f /usr/include/benchmark/benchmark.h; }
