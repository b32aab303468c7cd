#!/usr/bin/env bash
# Builds the test suites with the sanitizers: build-asan/ (AddressSanitizer
# and UBSan, Debug) and build-tsan/ (ThreadSanitizer, the test binaries
# labelled `threads`).
# Expects what scripts/build.sh installs and fetches.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan
cmake --preset tsan >/dev/null
cmake --build --preset tsan
