#!/usr/bin/env bash
# Opens the real window under Xvfb, lets it render, saves a screenshot and
# checks that the program is still running and the picture is not blank.
# SECONDS is the least time given to the first frame; on a busy machine the
# screenshot is taken again, once a second for up to a minute, until the
# window shows.
#
#   window_smoke.sh SCREENSHOT.png SECONDS PROGRAM [ARGS...]
set -euo pipefail
out=$1
settle=$2
shift 2

xvfb-run -a -s '-screen 0 1280x900x24' bash -c '
  out=$1; settle=$2; shift 2
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  for attempt in $(seq 60); do
    if ! kill -0 "$pid" 2>/dev/null; then echo "window_smoke: the program exited early" >&2; exit 1; fi
    import -window root "$out"
    spread=$(convert "$out" -format "%[fx:standard_deviation]" info:)
    awk -v s="$spread" "BEGIN { exit !(s > 0.05) }" && break
    sleep 1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$out" "$settle" "$@"

spread=$(convert "$out" -format '%[fx:standard_deviation]' info:)
echo "window_smoke: screenshot $out, standard deviation $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || { echo "window_smoke: the screenshot is blank" >&2; exit 1; }
