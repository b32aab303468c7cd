#!/usr/bin/env bash
# Compares two builds of tidewell on the same trees: `--scan` alternated run
# by run (warm cache), median wall and CPU time, peak resident memory, and
# the median of the pair-by-pair time ratios (after / before).
#
#   bash bench/before_after.sh BEFORE_BINARY AFTER_BINARY [RUNS] TREE...
# Keep generated trees outside the checkout (BENCH_DATA, bench/run.sh).
set -euo pipefail
before=$1 after=$2
runs=${3:-7}
shift 3
export TMPDIR=${TMPDIR:-/tmp}
stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
measure() {  # "seconds max_rss_kib cpu_seconds" of one scan
  /usr/bin/time -o "$stats" -f '%e %M %U %S' "$1" --scan "$2" >/dev/null 2>&1 || true
  tail -n 1 "$stats" | awk '{printf "%s %s %.2f\n", $1, $2, $3 + $4}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in "$@"; do
  "$before" --scan "$tree" >/dev/null 2>&1 || true  # warm the cache
  declare -A times=() cpu=() rss=()
  ratios=()
  for ((i = 0; i < runs; i++)); do
    declare -A t=()
    order=(before after)
    ((i % 2)) && order=(after before)
    for which in "${order[@]}"; do
      binary=$before
      [ "$which" = after ] && binary=$after
      read -r secs mem cpus < <(measure "$binary" "$tree")
      t[$which]=$secs
      times[$which]+="$secs "
      cpu[$which]+="$cpus "
      rss[$which]=$(( ${rss[$which]:-0} > mem ? ${rss[$which]:-0} : mem ))
    done
    ratios+=("$(awk -v a="${t[after]}" -v b="${t[before]}" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}')")
    unset t
  done
  echo "== $tree"
  for which in before after; do
    printf '   %-6s median %7.2f s   cpu %7.2f s   peak RSS %8d KiB\n' "$which" \
      "$(tr ' ' '\n' <<<"${times[$which]}" | grep . | median)" "$(tr ' ' '\n' <<<"${cpu[$which]}" | grep . | median)" \
      "${rss[$which]}"
  done
  printf '   after/before, median of %d pairs: %s   (pairs: %s)\n' "$runs" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "${ratios[*]}"
  unset times cpu rss
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
