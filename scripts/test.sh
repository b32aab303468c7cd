#!/usr/bin/env bash
# Builds Tidewell and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --preset native -j "$(nproc)"
