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

stage() {
  local name=$1
  shift
  local start=$SECONDS
  "$@"
  echo "== $name: $((SECONDS - start)) s" >&2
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
