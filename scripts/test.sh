#!/usr/bin/env bash
# Builds Tidewell and runs its test suites, printing how long each stage
# took: the Release build natively, then the Windows build under Wine. The
# Linux tests run while the Windows build compiles.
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
linux_tests_log=$(mktemp)
trap 'rm -f "$times_file" "$linux_tests_log"' EXIT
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
  local status=0
  "$@" || status=$?
  read_cpu
  echo "== $name: $((SECONDS - start)) s, CPU $((cpu - before)) s" >&2
  return $status
}

stage "install" bash scripts/install-deps.sh
if [ $full -eq 1 ]; then
  stage "linux build" bash scripts/build.sh all
else
  stage "linux build" bash scripts/build.sh tests
fi
# The Linux tests leave the processors idle for most of their time (they
# wait on windows, workers and child processes), so they run beside the
# Windows build, which runs at a lower priority so that the tests keep their
# pace. Their output and stage
# line follow the build's. Each of the two runs in a subshell of its own, so
# that each stage counts only its own CPU time.
(stage "linux tests" ctest --preset native -j "$(nproc)") >"$linux_tests_log" 2>&1 &
linux_tests=$!
windows_build=0
(stage "windows build" nice bash scripts/build-windows.sh) || windows_build=$?
linux_tests_status=0
wait "$linux_tests" || linux_tests_status=$?
cat "$linux_tests_log"
[ $linux_tests_status -eq 0 ] || exit $linux_tests_status
[ $windows_build -eq 0 ] || exit $windows_build
# One at a time: run beside another Wine program of the same prefix, the
# tests that open windows can fail to create them.
stage "windows tests (wine)" ctest --preset windows
[ $full -eq 1 ] || exit 0
# Memory and undefined-behaviour faults (a Debug build with AddressSanitizer
# and UBSan, the toolkit's assertions on), then data races in the binaries
# labelled `threads` (the walks, the scan engine) under ThreadSanitizer.
stage "sanitizer builds" bash scripts/build-sanitizers.sh
stage "asan+ubsan tests" ctest --preset asan -j "$(nproc)" -E '^(window|input)_smoke$'
stage "tsan tests" ctest --preset tsan -j "$(nproc)"
