#!/usr/bin/env bash
# Cross-builds build-windows/tidewell.exe and its tests with MinGW-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/fetch-sources.sh utf8proc imgui fribidi
cmake --preset windows >/dev/null
cmake --build --preset windows
