#!/usr/bin/env bash
# A screenshot of the most crowded list page at the smallest window
# (950 × 650): a long home folder as the scan root, a status banner, and a
# new scan running above the Largest files table. Needs Xvfb, ImageMagick
# and python3 (tests/smoke/x11_drive.py clicks and presses keys).
#
#   worst_case_shot.sh OUTPUT.png PROGRAM
set -euo pipefail
output=$(realpath -m "$1")
program=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A long home folder holding enough files for a scan that lasts a few
# seconds: hard links to /usr when it shares the device, else a copy of
# /usr/share/doc.
home=$work/home/a-rather-long-folder-name-for-the-layout-check/with-several-nested-levels
home=$home/and-one-more-level-that-keeps-going/user-home-folder-with-a-long-name
mkdir -p "$home"
cp -al /usr "$home/usr-copy" 2>/dev/null || cp -r /usr/share/doc "$home/doc-copy"

xvfb-run -a -s '-screen 0 1280x900x24' bash -s "$output" "$program" "$home" "$work" "$here/x11_drive.py" <<'SHOT'
set -u
output=$1; program=$2; home=$3; work=$4; drive="python3 $5"
# No zenity on PATH: "Choose folder…" then shows a status banner.
HOME=$home XDG_DATA_HOME=$work/data PATH=/nonexistent "$program" >/dev/null 2>&1 &
pid=$!
sleep 3
$drive resize Tidewell 950 650; sleep 1.5
$drive key F5; sleep 20                       # a first report of the home folder
$drive click 120 180; sleep 1                 # "Largest files" in the navigation
$drive key F5; sleep 0.5                      # a new scan starts above the table
$drive move 700 620; sleep 0.5
$drive click 383 153; sleep 0.8               # "Choose folder…" fails: the status banner
$drive move 930 640; sleep 0.5
import -window root -crop 950x650+0+0 "$output"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
SHOT
echo "worst_case_shot: $output"
