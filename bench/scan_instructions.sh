#!/usr/bin/env bash
# The scan's own work in user-space instructions, for two builds. valgrind
# counts every instruction a run executes outside the kernel; the count does
# not move with the machine's load or its neighbours, so it resolves a
# change to the per-file path that timed runs on a shared machine cannot.
# (The system calls' work inside the kernel is not counted: walk_cpu.sh
# times that.) Both runs walk on one thread, where the count is the same
# run after run: `walk-only` is the walk's share, `scan` the whole scan,
# and their difference the tallies'.
#
#   bash bench/scan_instructions.sh BEFORE_BUILD AFTER_BUILD TREE...
# where a build folder holds bench/tidewell_scan_mode; valgrind comes with
# `bash scripts/install-deps.sh bench`.
set -euo pipefail
before=$1 after=$2
shift 2
command -v valgrind >/dev/null || { echo "scan_instructions: needs valgrind (bash scripts/install-deps.sh bench)" >&2; exit 2; }
count() {  # instructions of one run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ {print $NF}'
}
for tree in "$@"; do
  echo "== $tree (instructions in user space, millions)"
  printf '   %-10s %10s %10s %8s\n' "" before after ratio
  for mode in walk-only scan; do
    args=(single "$tree")
    [[ $mode == walk-only ]] && args=(walk-only single "$tree")
    b=$(count "$before/bench/tidewell_scan_mode" "${args[@]}")
    a=$(count "$after/bench/tidewell_scan_mode" "${args[@]}")
    awk -v m="$mode" -v b="$b" -v a="$a" 'BEGIN {printf "   %-10s %10.1f %10.1f %8.3f\n", m, b / 1e6, a / 1e6, a / b}'
  done
done
