#!/usr/bin/env bash
# Builds Tidewell and runs it with the given arguments. With none it opens
# the window when a display is present, and otherwise scans the home folder
# and prints the summary. Installs and builds only what the program needs;
# scripts/test.sh brings the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh run >&2
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: scanning ${HOME:-/root} on the command line instead of opening the window." >&2
  set -- --scan "${HOME:-/root}"
fi
exec ./build/tidewell "$@"
