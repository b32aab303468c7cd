#!/usr/bin/env bash
# Times `tidewell --scan` against `du -s --apparent-size -x` on the same tree,
# warm cache, alternating the two; prints medians, the median of the
# pair-by-pair ratios and peak memory.
#
#   bash bench/run.sh [RUNS] [TREE...]
# Without trees: the generated tree in bench/out/tree (made once) and /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
shift || true
bash scripts/build.sh >/dev/null

trees=("$@")
if [ ${#trees[@]} -eq 0 ]; then
  if [ ! -d bench/out/tree ]; then
    mkdir -p bench/out
    echo "Generating bench/out/tree (about 1,000,000 sparse files)…" >&2
    ./build/bench/tidewell_generate_tree bench/out/tree >&2
  fi
  trees=(bench/out/tree /usr)
fi

# The tree lies outside the temporary folder; keep it that way for the scan.
export TMPDIR=${TMPDIR:-/tmp}

stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
measure() {  # prints "seconds max_rss_kib" for one run of the command
  /usr/bin/time -o "$stats" -f '%e %M' "$@" >/dev/null 2>&1 || true
  tail -n 1 "$stats"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

for tree in "${trees[@]}"; do
  ./build/tidewell --scan "$tree" >/dev/null 2>&1 || true   # warm the cache
  du -s --apparent-size -x "$tree" >/dev/null 2>&1 || true
  tw_times=() du_times=() ratios=() tw_rss=() du_rss=()
  for ((i = 0; i < runs; i++)); do
    read -r t1 m1 < <(measure ./build/tidewell --scan "$tree")
    read -r t2 m2 < <(measure du -s --apparent-size -x "$tree")
    tw_times+=("$t1"); du_times+=("$t2"); tw_rss+=("$m1"); du_rss+=("$m2")
    ratios+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}')")
  done
  files=$(./build/tidewell --scan "$tree" 2>/dev/null | sed -n 2p)
  printf '%s\n' "== $tree:$files"
  printf '  tidewell  median %6.2f s   peak RSS %6d KiB (max of runs)\n' \
    "$(printf '%s\n' "${tw_times[@]}" | median)" "$(printf '%s\n' "${tw_rss[@]}" | sort -g | tail -n1)"
  printf '  du        median %6.2f s   peak RSS %6d KiB\n' \
    "$(printf '%s\n' "${du_times[@]}" | median)" "$(printf '%s\n' "${du_rss[@]}" | sort -g | tail -n1)"
  printf '  ratio tidewell/du, median of %d pairs: %s   (pairs: %s)\n' "$runs" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "${ratios[*]}"
done
