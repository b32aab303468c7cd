#!/usr/bin/env bash
# Screenshots of the real window with file names in many scripts (Cyrillic,
# Greek, Chinese, Japanese, Korean, Arabic, Hebrew, Devanagari, emoji, and
# Latin mixed with Chinese, Japanese and Korean in one name): the
# Largest files tab with every file ticked, and the review dialog. Every name
# should show real glyphs where an installed font has them, no replacement
# boxes. Needs Xvfb, ImageMagick and python3; the clicks assume the layout
# at 1200 × 820 (the side panel's tabs, the list's and the selection bar's
# right-hand buttons).
#
#   [SHOTS_HOME=FOLDER] name_shots.sh OUTDIR PROGRAM [WRAPPER...]
#     e.g. name_shots.sh out build/tidewell
#          SHOTS_HOME=$prefix/drive_c/users/$USER TIDEWELL_WINEPREFIX=$prefix \
#            name_shots.sh out build-windows/tidewell.exe bash scripts/wine-run.sh
# SHOTS_HOME is the folder the program starts in (under Wine the profile
# folder, whatever HOME says); the files are put there.
set -euo pipefail
out=$(realpath -m "$1")
program=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

home=${SHOTS_HOME:-$work/home}
mkdir -p "$home/Документы" "$home/照片"
size=1
for name in "Отчёт за год.pdf" "Αρχείο.txt" "报告文件.docx" "写真フォルダ.jpg" "사진 모음.png" "ملف المشروع.zip" \
            "קובץ חדש.txt" "दस्तावेज़.odt" "party 🎉😀.mp4" "Документы/Смета ремонта.xlsx" "照片/北京旅行.mov" \
            "Photos 写真 2024.jpg" "Report 报告 Final.docx" "Seoul 사진 Album.png"; do
  head -c $((size * 1000000)) /dev/zero > "$home/$name"
  size=$((size + 1))
done

xvfb-run -a -s '-screen 0 1280x900x24' bash -s "$out" "$home" "$work" "$here/x11_drive.py" "$@" "$program" <<'SHOTS'
set -u
out=$1; home=$2; work=$3; drive="python3 $4"; shift 4
HOME=$home USERPROFILE=$home XDG_DATA_HOME=$work/data PATH=/nonexistent:$PATH "$@" >/dev/null 2>&1 &
pid=$!
sleep "${SHOTS_WAIT:-6}"   # longer under Wine on a busy machine
$drive resize Tidewell 1200 820; sleep 2
$drive move 700 400; sleep 0.5; $drive key F5; sleep 6                # scan the home folder
$drive click 62 174; sleep 2                                          # Largest files
$drive click 1114 169; sleep 2; $drive move 700 10; sleep 1           # Select all shown
import -window root -crop 1200x820+0+0 "$out/largest-files.png"
$drive click 1108 793; sleep 2; $drive move 5 5; sleep 1              # Review selected
import -window root -crop 1200x820+0+0 "$out/review-dialog.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
SHOTS
echo "name_shots: screenshots in $out"
