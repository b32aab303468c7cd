#!/usr/bin/env bash
# The walk's cost beside the minimal single-thread walk and du, for two
# builds: each round runs, in an order that rotates round by round, the
# minimal walks, du, and tidewell_scan_mode in both walk modes from the
# BEFORE and the AFTER build folder (warm cache). The minimal walks:
#   minimal          one thread, fstatat: the reference of every ratio;
#   minimal-calls    one thread making the scan's own system calls: the
#                    floor for any scan on one thread;
#   minimal-2-calls  the same on two threads taking whole folders, nothing
#                    passing between them but folder handles: the floor for
#                    any scan on two processors;
#   hand-over-2      as minimal-2-calls, each folder's entries kept in memory
#                    and tallied by one thread: the floor for a walk on two
#                    processors that tallies in one place, as the read-ahead
#                    walk does.
# Prints per command the median wall time, median CPU time (user +
# system), peak resident memory and median page faults (each is a trap,
# which on some virtual machines costs microseconds: memory touched is CPU
# time there), and the medians of the round-by-round ratios to the minimal
# walk (wall and CPU) and to du (wall). On a shared machine read the CPU
# figures: wall time there says more about the neighbours than about the
# walk.
#
#   bash bench/walk_cpu.sh BEFORE_BUILD AFTER_BUILD [RUNS] TREE...
# where a build folder holds bench/tidewell_scan_mode and
# bench/tidewell_minimal_walk (cmake --build BUILD --target tidewell_scan_mode
# tidewell_minimal_walk with TIDEWELL_BUILD_BENCH=ON).
set -euo pipefail
before=$1 after=$2
runs=${3:-5}
shift 3
export TMPDIR=${TMPDIR:-/tmp}
stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
measure() {  # "wall_seconds max_rss_kib cpu_seconds page_faults" of one run
  # The shell's own timing reads the times to the millisecond; /usr/bin/time
  # only to the hundredth, a step of 2 % on a run of half a second. It still
  # reads the peak memory and the page faults.
  local TIMEFORMAT='%3R %3U %3S' times
  times=$( { time /usr/bin/time -o "$stats" -f '%M %R' "$@" >/dev/null 2>&1; } 2>&1 ) || true
  awk -v times="$times" -v memory="$(tail -n 1 "$stats")" \
    'BEGIN {split(times, t, " "); split(memory, m, " "); printf "%s %s %.3f %s\n", t[1], m[1], t[2] + t[3], m[2]}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }

names=(minimal minimal-calls minimal-2-calls hand-over-2 du before-single after-single before-ahead after-ahead)
command_for() {
  case $1 in
    minimal) echo "$after/bench/tidewell_minimal_walk $2" ;;
    minimal-calls) echo "$after/bench/tidewell_minimal_walk scan-calls $2" ;;
    minimal-2-calls) echo "$after/bench/tidewell_minimal_walk two-threads scan-calls $2" ;;
    hand-over-2) echo "$after/bench/tidewell_minimal_walk two-threads hand-over scan-calls $2" ;;
    du) echo "du -s --apparent-size -x $2" ;;
    before-single) echo "$before/bench/tidewell_scan_mode single $2" ;;
    after-single) echo "$after/bench/tidewell_scan_mode single $2" ;;
    before-ahead) echo "$before/bench/tidewell_scan_mode read-ahead $2" ;;
    after-ahead) echo "$after/bench/tidewell_scan_mode read-ahead $2" ;;
  esac
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in "$@"; do
  for n in "${names[@]}"; do $(command_for "$n" "$tree") >/dev/null 2>&1 || true; done  # warm the cache
  declare -A wall=() cpu=() rss=() faults=() wall_to_min=() cpu_to_min=() wall_to_du=()
  for ((i = 0; i < runs; i++)); do
    declare -A w=() c=()
    for ((k = 0; k < ${#names[@]}; k++)); do
      n=${names[$(((i + k) % ${#names[@]}))]}
      read -r secs mem cpus traps < <(measure $(command_for "$n" "$tree"))
      w[$n]=$secs
      c[$n]=$cpus
      wall[$n]+="$secs "
      cpu[$n]+="$cpus "
      faults[$n]+="$traps "
      rss[$n]=$(( ${rss[$n]:-0} > mem ? ${rss[$n]:-0} : mem ))
    done
    for n in "${names[@]}"; do
      wall_to_min[$n]+="$(ratio "${w[$n]}" "${w[minimal]}") "
      cpu_to_min[$n]+="$(ratio "${c[$n]}" "${c[minimal]}") "
      wall_to_du[$n]+="$(ratio "${w[$n]}" "${w[du]}") "
    done
    unset w c
  done
  echo "== $tree ($runs rounds; ratios are medians of the rounds' own ratios)"
  printf '   %-15s %8s %8s %10s %8s   %s %s %s\n' "" wall cpu "peak KiB" faults "wall/minimal" "cpu/minimal" "wall/du"
  for n in "${names[@]}"; do
    printf '   %-15s %8.3f %8.3f %10d %8d   %12s %11s %7s\n' "$n" \
      "$(tr ' ' '\n' <<<"${wall[$n]}" | grep . | median)" "$(tr ' ' '\n' <<<"${cpu[$n]}" | grep . | median)" \
      "${rss[$n]}" "$(tr ' ' '\n' <<<"${faults[$n]}" | grep . | median)" "$(tr ' ' '\n' <<<"${wall_to_min[$n]}" | grep . | median)" \
      "$(tr ' ' '\n' <<<"${cpu_to_min[$n]}" | grep . | median)" "$(tr ' ' '\n' <<<"${wall_to_du[$n]}" | grep . | median)"
  done
  unset wall cpu rss faults wall_to_min cpu_to_min wall_to_du
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
