#!/usr/bin/env bash
# Times the Windows build's scan against a minimal FindFirstFileExW walk of
# the same tree under Wine, as paired medians (tidewell_windows_scan_bench),
# in a Wine prefix of its own: the test runs' prefix has one server for
# every program in it, and a test run beside the bench would time that.
# Without a tree: a generated one of about 66,000 files in
# ${BENCH_DATA:-bench/out}/tree-66k (the Linux generator at 9 %).
#
#   bash bench/windows_scan.sh [ROUNDS] [TREE]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
tree=${2:-}
if [ -z "$tree" ]; then
  data=${BENCH_DATA:-bench/out}
  tree="$data/tree-66k"
  if [ ! -d "$tree" ]; then
    cmake --build build --target tidewell_generate_tree >/dev/null
    mkdir -p "$data"
    ./build/bench/tidewell_generate_tree "$tree" 9 >&2
  fi
fi
cmake --preset windows -DTIDEWELL_BUILD_BENCH=ON >/dev/null
cmake --build --preset windows --target tidewell_windows_scan_bench >/dev/null
export TIDEWELL_WINEPREFIX=${TIDEWELL_WINEPREFIX:-$HOME/.cache/tidewell-wine-bench}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
bash scripts/wine-run.sh build-windows/bench/tidewell_windows_scan_bench.exe "Z:$(realpath "$tree" | tr / '\\')" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
