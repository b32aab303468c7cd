#!/usr/bin/env bash
# Times `tidewell --scan TREE --duplicates` beside jdupes, rdfind and fdupes
# with the same 1 MiB floor on one generated tree, warm cache, the four
# alternated round by round, and prints each one's median wall time, median
# CPU time and peak memory, and how many files each found not unique (they
# must agree). The tree (made once in ${BENCH_DATA:-bench/out}/duplicates):
# 2,000 files of 1 to 3 MiB of random bytes, 400 of them copied into another
# folder, and 20,000 small files.
#
#   bash bench/duplicates.sh [RUNS]
# BUILD=0 times build/tidewell as it is. RT=1 (root) runs every timed command
# in the FIFO real-time class, so a busy machine still gives it its processors.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
bash scripts/install-deps.sh bench
[ "${BUILD:-1}" = 1 ] && bash scripts/build.sh >/dev/null

tree=${BENCH_DATA:-bench/out}/duplicates
if [ ! -d "$tree" ]; then
  echo "Generating $tree (about 4.8 GB)…" >&2
  mkdir -p "$tree.partial/originals" "$tree.partial/copied" "$tree.partial/small"
  for i in $(seq 0 1999); do
    head -c $(( (1 << 20) + (RANDOM * 32768 + RANDOM) % (2 << 20) )) /dev/urandom >"$tree.partial/originals/f$i.bin"
  done
  for i in $(seq 0 5 1999); do cp -p "$tree.partial/originals/f$i.bin" "$tree.partial/copied/f$i.bin"; done
  for d in $(seq 0 199); do
    mkdir "$tree.partial/small/d$d"
    for i in $(seq 0 99); do printf '%s %s' "$d" "$i" >"$tree.partial/small/d$d/s$i"; done
  done
  mv "$tree.partial" "$tree"
fi

export TMPDIR=${TMPDIR:-/tmp}
prefix=""
[ "${RT:-0}" = 1 ] && prefix="chrt -f 10"
floor=1048576
command_for() {
  case $1 in
    tidewell) echo "$prefix ./build/tidewell --scan $tree --duplicates" ;;
    jdupes) echo "$prefix jdupes -r -q -X size+=:${floor} $tree" ;;
    rdfind) echo "$prefix rdfind -dryrun true -outputname /dev/null -minsize $floor $tree" ;;
    fdupes) echo "$prefix fdupes -r -q -G $floor $tree" ;;
  esac
}
found_by() {  # files in groups, as each tool counts them
  case $1 in
    tidewell) ./build/tidewell --scan "$tree" --duplicates 2>/dev/null | sed -n 's/.*would free .* (\([0-9]*\) copies in.*/\1/p' ;;
    jdupes) jdupes -r -q -X size+=:${floor} "$tree" | grep -c . ;;
    rdfind) rdfind -dryrun true -outputname /dev/null -minsize $floor "$tree" | sed -n 's/.*you have \([0-9]*\) files that are not unique.*/\1/p' ;;
    fdupes) fdupes -r -q -G $floor "$tree" | grep -c . ;;
  esac
}

stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
measure() {
  /usr/bin/time -o "$stats" -f '%e %M %U %S' "$@" >/dev/null 2>&1 || true
  tail -n 1 "$stats" | awk '{printf "%s %s %.2f\n", $1, $2, $3 + $4}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

names=(tidewell jdupes rdfind fdupes)
declare -A wall cpu rss
for name in "${names[@]}"; do $(command_for "$name") >/dev/null 2>&1 || true; done  # warm the cache
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$runs"); do
  for k in "${!names[@]}"; do
    name=${names[$(( (k + round) % ${#names[@]} ))]}
    read -r s m c < <(measure $(command_for "$name"))
    wall[$name]+="$s "; cpu[$name]+="$c "; rss[$name]+="$m "
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %10s %10s %12s %8s\n' tool "wall (s)" "cpu (s)" "peak (MiB)" found
for name in "${names[@]}"; do
  w=$(tr ' ' '\n' <<<"${wall[$name]}" | grep . | median)
  c=$(tr ' ' '\n' <<<"${cpu[$name]}" | grep . | median)
  m=$(tr ' ' '\n' <<<"${rss[$name]}" | grep . | sort -g | tail -n 1)
  printf '%-9s %10s %10s %12.1f %8s\n' "$name" "$w" "$c" "$(awk -v k="$m" 'BEGIN {print k / 1024}')" "$(found_by "$name")"
done
