#!/usr/bin/env bash
# Builds Tidewell and runs it with the given arguments; with none, scans the
# home folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
[ $# -gt 0 ] || set -- --scan "${HOME:-/root}"
exec ./build/tidewell "$@"
