#!/usr/bin/env bash
# Drives the real window under Xvfb with input sent at once, as automation,
# touchpads and remote desktops send it, and checks what it draws without
# any further event:
#   - F5 as one instant press and release scans the home folder;
#   - a tap on "Review selected (1)" with the pointer kept still shows the
#     review dialog, and the window then uses no processor time for 10 s;
#   - Escape sent at once closes it; a right tap with the pointer still
#     opens a row's menu;
#   - while the folder picker (a stand-in that waits for the script) is
#     open, the window keeps working, and its answer starts the scan.
# Every check polls, since a busy machine delays each step by seconds.
# Needs Xvfb, ImageMagick and python3 (x11_drive.py). Screenshots go to OUTDIR.
#
#   input_smoke.sh OUTDIR PROGRAM
set -euo pipefail
out=$(realpath -m "$1")
program=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

home=$work/home
mkdir -p "$home/docs" "$home/picked" "$work/bin"
for i in 1 2 3 4 5; do head -c $((i * 300000)) /dev/zero > "$home/docs/file$i.bin"; done
head -c 1000 /dev/zero > "$home/picked/only.bin"
cat > "$work/bin/zenity" <<PICKER
#!/bin/sh
touch "$work/picker-open"
while [ ! -e "$work/picker-answer" ]; do /bin/sleep 0.2; done
echo "$home/picked"
PICKER
chmod +x "$work/bin/zenity"

xvfb-run -a -s '-screen 0 1280x900x24' bash -s "$out" "$program" "$home" "$work" "$here/x11_drive.py" <<'DRIVE'
set -u
out=$1; program=$2; home=$3; work=$4; drive="python3 $5"
fail() { echo "input_smoke: $*" >&2; kill "$pid" 2>/dev/null; exit 1; }
shot() { import -window root -crop 1200x820+0+0 "$out/$1.png"; }
# poll SECONDS COMMAND...: runs the command about once a second until it succeeds.
poll() {
  local limit=$1; shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 1; done
  return 1
}
# changed BEFORE AFTER REGION [PIXELS]: takes AFTER; more than PIXELS differ from BEFORE in WxH+X+Y.
changed() {
  shot "$2"
  local n
  n=$(compare -metric AE -crop "$3" "$out/$1.png" "$out/$2.png" null: 2>&1 | cut -d' ' -f1) || true
  [ "${n:-0}" -gt "${4:-0}" ]
}
brightness() { convert "$out/$1.png" -format '%[fx:mean]' info:; }
# darker BEFORE AFTER: takes AFTER; it is clearly darker (a modal's backdrop).
darker() { shot "$2"; awk -v a="$(brightness "$1")" -v b="$(brightness "$2")" 'BEGIN { exit !(b < a - 0.1) }'; }
as_bright() { shot "$2"; awk -v a="$(brightness "$1")" -v b="$(brightness "$2")" 'BEGIN { exit !(b > a - 0.02) }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

HOME=$home XDG_DATA_HOME=$work/data PATH=$work/bin:/usr/bin:/bin "$program" >/dev/null 2>&1 &
pid=$!
poll 60 $drive resize Tidewell 1200 820 2>/dev/null || fail "no window"
$drive move 1190 600
sleep 2
shot 1-start

$drive key F5
# The side panel's summary changes from "Not scanned yet" to the totals.
poll 30 changed 1-start 2-scanned 230x50+10+407 || fail "F5 sent at once started no scan"

# The Largest files tab; tick the largest file; the selection bar appears.
$drive tap 62 174
poll 30 changed 2-scanned 3-list 600x60+270+20 || fail "a tap on a tab did nothing"
$drive tap 312 297
poll 30 changed 3-list 4-selected 1200x60+0+760 || fail "a tap on a check box did nothing"

$drive tap 1112 793
poll 30 darker 4-selected 5-review || fail "the review dialog was not drawn after a tap with the pointer still"
# Time to settle: on a busy machine the frames that size the dialog are slow.
sleep 5
before=$(cpu_ticks); sleep 10; after=$(cpu_ticks)
echo "input_smoke: processor time while the dialog was shown for 10 s: $((after - before)) ticks"
[ "$after" -eq "$before" ] || fail "the window used the processor while nothing changed"

$drive key Escape
poll 30 as_bright 4-selected 6-closed || fail "Escape sent at once did not close the dialog"

$drive tap 600 405 3
poll 30 changed 6-closed 7-menu 160x110+600+405 2000 || fail "a right tap with the pointer still drew no menu"
$drive tap 700 650
poll 30 changed 7-menu 8-menu-closed 160x110+600+405 2000 || fail "the menu did not close"

# Ctrl+O: while the picker is open, a tap on Overview still works.
$drive key o Control_L
poll 30 test -e "$work/picker-open" || fail "Ctrl+O sent at once opened no picker"
$drive tap 62 132
poll 30 changed 8-menu-closed 9-picker-open 600x60+270+20 || fail "the window froze while the picker was open"
touch "$work/picker-answer"
# The scan of the picked folder replaces the root in the side panel.
poll 30 changed 9-picker-open 10-picked 230x30+10+407 || fail "the picker's choice started no scan"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
exit 0
DRIVE
echo "input_smoke: passed; screenshots in $out"
