#!/usr/bin/env bash
# Times `tidewell --scan` against the minimal single-thread walk
# (tidewell_minimal_walk) and `du -s --apparent-size -x` on the same trees,
# warm cache, the three alternated round by round (the order rotating), and
# prints per tree: median wall time, median CPU time (user + system), peak
# resident memory, and the median of the pair-by-pair ratios. Also times the
# scan with the single-thread walk (tidewell_scan_mode), checks that both
# walks give identical items and reports (tidewell_walk_compare), and, with
# COLD=1 where the caches can be dropped, one cold-cache run of each.
#
#   bash bench/run.sh [RUNS] [TREE...]
# Without trees: the generated trees in ${BENCH_DATA:-bench/out} (made once:
# about 1,000,000 sparse files in 50,000 folders; 1,000,000 files in one
# folder; a 10,000-level chain with 3,000 files at the bottom; a 20,000-level
# chain with one file in every folder) and /usr.
# The machine's load average is printed before and after: on a shared
# machine, read the ratios, not the times. With RT=1 (root) every timed
# command runs in the FIFO real-time class, so that a busy machine still
# gives it both processors while it runs (the kernel keeps 5 % for the rest).
# BUILD=0 times the binaries already in build/ without building first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift || true
if [ "${BUILD:-1}" = 1 ]; then
  bash scripts/build.sh >/dev/null
  cmake --build build --target tidewell_generate_tree tidewell_minimal_walk tidewell_scan_mode tidewell_walk_compare >/dev/null
fi

data=${BENCH_DATA:-bench/out}
trees=("$@")
if [ ${#trees[@]} -eq 0 ]; then
  mkdir -p "$data"
  [ -d "$data/tree" ] || ./build/bench/tidewell_generate_tree "$data/tree" >&2
  [ -d "$data/flat" ] || ./build/bench/tidewell_generate_tree --flat "$data/flat" 1000000 >&2
  [ -d "$data/chain" ] || ./build/bench/tidewell_generate_tree --chain "$data/chain" 10000 3000 >&2
  [ -d "$data/spread" ] || ./build/bench/tidewell_generate_tree --chain-spread "$data/spread" 20000 >&2
  trees=("$data/tree" "$data/flat" "$data/chain" "$data/spread" /usr)
fi

# The trees lie outside the temporary folder; keep it that way for the scan.
export TMPDIR=${TMPDIR:-/tmp}

stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
measure() {  # prints "seconds max_rss_kib cpu_seconds" for one run of the command
  /usr/bin/time -o "$stats" -f '%e %M %U %S' "$@" >/dev/null 2>&1 || true
  tail -n 1 "$stats" | awk '{printf "%s %s %.2f\n", $1, $2, $3 + $4}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }

names=(tidewell minimal du single)
prefix=""
[ "${RT:-0}" = 1 ] && prefix="chrt -f 10"
command_for() {
  case $1 in
    tidewell) echo "$prefix ./build/tidewell --scan $2" ;;
    minimal) echo "$prefix ./build/bench/tidewell_minimal_walk $2" ;;
    du) echo "$prefix du -s --apparent-size -x $2" ;;
    single) echo "$prefix ./build/bench/tidewell_scan_mode single $2" ;;
  esac
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in "${trees[@]}"; do
  echo "== $tree: $(./build/tidewell --scan "$tree" 2>/dev/null | sed -n 2p | sed 's/^ *//')"
  echo "   walks compared: $(./build/tests/tidewell_walk_compare "$tree" 2>&1 | tail -n 1)"
  for n in "${names[@]}"; do $(command_for "$n" "$tree") >/dev/null 2>&1 || true; done  # warm the cache
  declare -A times=() rss=() cpu=()
  to_minimal=() to_du=()
  for ((i = 0; i < runs; i++)); do
    declare -A t=()
    for ((k = 0; k < ${#names[@]}; k++)); do
      n=${names[$(((i + k) % ${#names[@]}))]}
      read -r secs mem cpus < <(measure $(command_for "$n" "$tree"))
      t[$n]=$secs
      times[$n]+="$secs "
      cpu[$n]+="$cpus "
      rss[$n]=$(( ${rss[$n]:-0} > mem ? ${rss[$n]:-0} : mem ))
    done
    to_minimal+=("$(ratio "${t[tidewell]}" "${t[minimal]}")")
    to_du+=("$(ratio "${t[tidewell]}" "${t[du]}")")
    unset t
  done
  for n in "${names[@]}"; do
    printf '   %-9s median %7.2f s   cpu %7.2f s   peak RSS %8d KiB\n' "$n" \
      "$(tr ' ' '\n' <<<"${times[$n]}" | grep . | median)" "$(tr ' ' '\n' <<<"${cpu[$n]}" | grep . | median)" \
      "${rss[$n]}"
  done
  printf '   tidewell/minimal, median of %d pairs: %s   (pairs: %s)\n' "$runs" \
    "$(printf '%s\n' "${to_minimal[@]}" | median)" "${to_minimal[*]}"
  printf '   tidewell/du,      median of %d pairs: %s   (pairs: %s)\n' "$runs" \
    "$(printf '%s\n' "${to_du[@]}" | median)" "${to_du[*]}"
  if [ "${COLD:-0}" = 1 ] && [ -w /proc/sys/vm/drop_caches ]; then
    for n in tidewell minimal du; do
      sync
      echo 3 >/proc/sys/vm/drop_caches
      read -r secs mem cpus < <(measure $(command_for "$n" "$tree"))
      printf '   cold %-9s %7.2f s   cpu %7.2f s\n' "$n" "$secs" "$cpus"
    done
  fi
  unset times rss cpu
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
