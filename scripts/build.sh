#!/usr/bin/env bash
# Installs what is missing, then configures and builds build/tidewell.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/fetch-sources.sh imgui
cmake --preset native >/dev/null
cmake --build --preset native
