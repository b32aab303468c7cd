#!/usr/bin/env bash
# Screenshots of the real window for looking at its layout: at the smallest
# (950 × 650) and the initial (1200 × 820) size, with a long home folder,
# idle, with a status banner, during a scan (pointer on a greyed button),
# and after it (Overview scrolled to the cards). Then the most crowded list
# page at the smallest size: the result banner of a cleanup (two hard links
# of the copied files moved to a Trash inside the temporary folder) and a new
# scan running above the Largest files table, and that page scrolled to its
# end. Needs Xvfb, ImageMagick and python3 (tests/smoke/x11_drive.py moves,
# resizes, clicks and presses keys).
#
#   layout_shots.sh OUTDIR PROGRAM
set -euo pipefail
out=$(realpath -m "$1")
program=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A long home folder holding enough files for a scan that lasts a few
# seconds: hard links to /usr when it shares the device, else a copy of
# /usr/share/doc.
home=$work/home/a-rather-long-folder-name-for-the-layout-check/with-several-nested-levels
home=$home/and-one-more-level-that-keeps-going/user-home-folder-with-a-long-name
mkdir -p "$home"
cp -al /usr "$home/usr-copy" 2>/dev/null || cp -r /usr/share/doc "$home/doc-copy"

xvfb-run -a -s '-screen 0 1280x900x24' bash -s "$out" "$program" "$home" "$work" "$here/x11_drive.py" <<'SHOTS'
set -u
out=$1; program=$2; home=$3; work=$4; drive="python3 $5"
for size in 1200x820 950x650; do
  w=${size%x*}; h=${size#*x}
  # No zenity on PATH: "Choose folder…" then shows a status banner.
  HOME=$home XDG_DATA_HOME=$work/data PATH=/nonexistent "$program" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  $drive resize Tidewell "$w" "$h"; sleep 1.5
  import -window root -crop "${w}x${h}+0+0" "$out/$w-idle.png"
  $drive click 383 153; sleep 1; $drive move $((w - 20)) $((h - 10)); sleep 0.5
  import -window root -crop "${w}x${h}+0+0" "$out/$w-banner.png"
  $drive click 301 153; sleep 0.2; $drive move 383 153; sleep 0.3
  import -window root -crop "${w}x${h}+0+0" "$out/$w-scanning.png"
  $drive move $((w - 20)) $((h - 10)); sleep 15
  import -window root -crop "${w}x${h}+0+0" "$out/$w-report.png"
  $drive scroll 700 $((h - 150)) 30; sleep 0.8; $drive move $((w - 20)) 10; sleep 0.5
  import -window root -crop "${w}x${h}+0+0" "$out/$w-cards.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done

HOME=$home XDG_DATA_HOME=$work/data "$program" >/dev/null 2>&1 &
pid=$!
sleep 8
$drive resize Tidewell 950 650; sleep 2
$drive move 600 300; sleep 0.5
$drive key F5; sleep 25                        # a report of the home folder
$drive click 120 180; sleep 1.5                # "Largest files" in the navigation
$drive click 312 333; sleep 0.8                # the first two rows' check boxes
$drive click 312 387; sleep 0.8
$drive click 862 623; sleep 0.5                # "Review selected (2)" in the selection bar
$drive move 600 300; sleep 0.3; $drive move 610 310; sleep 1
$drive click 756 462; sleep 3                  # "Move 2 files to Recycle Bin"
$drive move 600 300; sleep 0.3; $drive move 930 640; sleep 1
$drive key F5; sleep 0.6                       # a new scan: its card above the table
import -window root -crop 950x650+0+0 "$out/950-worst-case.png"
$drive scroll 400 10 20; sleep 0.2             # the page scrolled to its end, the scan still running
import -window root -crop 950x650+0+0 "$out/950-worst-case-scrolled.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
SHOTS
echo "layout_shots: $(ls "$out"/*.png | wc -l) screenshots in $out"
