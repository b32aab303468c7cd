#!/usr/bin/env bash
# Builds Tidewell and runs its test suites, printing how long each stage
# took: the Release build natively, then the Windows build under Wine.
#
#   bash scripts/test.sh          the program and every test suite, both targets
#   bash scripts/test.sh --full   also the benchmark tools, and the suites again
#                                 under the sanitizers (what CI runs)
#
# Builds compile through ccache (.cache/ccache), so a second run rebuilds
# only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
full=0
case ${1:-} in
  '') ;;
  --full) full=1 ;;
  *) echo "test: unknown option '$1' (--full or nothing)" >&2; exit 2 ;;
esac

# The CPU time (user and system) of the finished child processes so far, in
# whole seconds, into $cpu; read in this shell, as a subshell has its own.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
read_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%d", n }' "$times_file")
}

stage() {
  local name=$1
  shift
  local start=$SECONDS before
  read_cpu
  before=$cpu
  "$@"
  read_cpu
  echo "== $name: $((SECONDS - start)) s, CPU $((cpu - before)) s" >&2
}

stage "install" bash scripts/install-deps.sh
if [ $full -eq 1 ]; then
  stage "linux build" bash scripts/build.sh all
else
  stage "linux build" bash scripts/build.sh tests
fi
stage "linux tests" ctest --preset native -j "$(nproc)"
stage "windows build" bash scripts/build-windows.sh
stage "windows tests (wine)" ctest --preset windows
[ $full -eq 1 ] || exit 0
# Memory and undefined-behaviour faults (a Debug build with AddressSanitizer
# and UBSan, the toolkit's assertions on), then data races in the binaries
# labelled `threads` (the walks, the scan engine) under ThreadSanitizer.
stage "sanitizer builds" bash scripts/build-sanitizers.sh
stage "asan+ubsan tests" ctest --preset asan -j "$(nproc)" -E '^(window|input)_smoke$'
stage "tsan tests" ctest --preset tsan -j "$(nproc)"
