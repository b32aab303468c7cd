#!/usr/bin/env bash
# Builds Tidewell for both targets and runs every test suite: Linux natively,
# then Windows under Wine. Prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() {
  local name=$1
  shift
  local start=$SECONDS
  "$@"
  echo "== $name: $((SECONDS - start)) s" >&2
}

stage "install" bash scripts/install-deps.sh
stage "linux build" bash scripts/build.sh
stage "linux tests" ctest --preset native -j "$(nproc)"
# Memory and undefined-behaviour faults (a Debug build with AddressSanitizer
# and UBSan, the toolkit's assertions on), then data races in the walks and
# the scan engine under ThreadSanitizer.
stage "sanitizer builds" bash scripts/build-sanitizers.sh
stage "asan+ubsan tests" ctest --preset asan -j "$(nproc)" -E '^(window|input)_smoke$'
stage "tsan tests" ctest --preset tsan -j "$(nproc)"
stage "windows build" bash scripts/build-windows.sh
stage "windows tests (wine)" ctest --preset windows
