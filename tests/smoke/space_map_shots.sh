#!/usr/bin/env bash
# Screenshots of the Space map tab of the real window, on a generated home
# folder of sparse files (it costs no disk): at the initial (1200 × 820) and
# the smallest (950 × 650) size, the map of the home folder, the map zoomed
# into its largest folder, and the Overview's File types card. Needs Xvfb,
# ImageMagick and python3 (tests/smoke/x11_drive.py).
#
#   space_map_shots.sh OUTDIR PROGRAM
set -euo pipefail
out=$(realpath -m "$1")
program=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

home=$work/home/sam
# Made by one process: a shell loop of thousands of small commands is slow
# on a busy machine.
python3 - "$home" <<'TREE'
import os, sys
home = sys.argv[1]
M, K = 1 << 20, 1 << 10
def sparse(relative, size):
    path = os.path.join(home, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(size)
sparse("Videos/holiday-2023.mkv", 4200 * M)
sparse("Videos/wedding/ceremony.mp4", 2600 * M)
sparse("Videos/wedding/reception.mp4", 1900 * M)
sparse("Videos/screen-recording.mov", 900 * M)
for year in range(2019, 2024):
    for i in range(1, 41):
        sparse(f"Pictures/{year}/IMG_{year}{i}.jpg", (2 + (i * 7) % 9) * M)
    sparse(f"Pictures/{year}/panorama.tif", (60 + year % 7 * 20) * M)
sparse("Downloads/debian-12.iso", 3900 * M)
sparse("Downloads/installer.exe", 180 * M)
sparse("Downloads/dataset.zip", 1200 * M)
for i in range(1, 61):
    sparse(f"Music/Album {i % 6}/track{i}.flac", (25 + i % 11) * M)
for p in ("tidewell", "atlas", "notes"):
    for i in range(1, 81):
        sparse(f"Projects/{p}/src/file{i}.cpp", (8 + i % 5) * K)
    sparse(f"Projects/{p}/build/output.bin", (90 + len(p) * 30) * M)
    sparse(f"Projects/{p}/.git/objects/pack/pack.pack", 150 * M)
sparse("Documents/taxes/2023.pdf", 4 * M)
sparse("Documents/thesis.docx", 30 * M)
sparse(".cache/browser/cache.db", 700 * M)
sparse("VirtualMachines/windows11.vdi", 9800 * M)
# Names in other scripts, drawn in the map's labels and the breadcrumb.
sparse("Документы/отчёт за 2024 год.pdf", 1500 * M)
sparse("Документы/Čeština/éééééééééééééééééééé.iso", 1100 * M)
sparse("写真/東京旅行/夜景.mov", 2400 * M)
sparse("写真/京都.mp4", 800 * M)
sparse("写真/Kyoto 京都 Trip.mp4", 700 * M)
sparse("Photos 사진 2024/Seoul 서울 Night.mov", 1400 * M)
sparse("מסמכים/חשבונית שנתית.pdf", 1300 * M)
sparse("مستندات/تقرير سنوي.docx", 1250 * M)
TREE

xvfb-run -a -s '-screen 0 1280x900x24' bash -s "$out" "$program" "$home" "$work" "$here/x11_drive.py" <<'SHOTS'
set -u
out=$1; program=$2; home=$3; work=$4; drive="python3 $5"
for size in 1200x820 950x650; do
  w=${size%x*}; h=${size#*x}
  HOME=$home XDG_DATA_HOME=$work/data "$program" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  $drive resize Tidewell "$w" "$h"; sleep 1.5
  $drive click 513 117; sleep 6                    # Scan: the home folder
  $drive move $((w - 20)) $((h - 10)); sleep 0.5
  $drive scroll 700 $((h - 150)) 30; sleep 0.8; $drive move $((w - 20)) 10; sleep 0.5
  import -window root -crop "${w}x${h}+0+0" "$out/$w-file-types.png"
  $drive click 120 ${NAV_MAP_Y:-300}; sleep 1       # the Space map tab
  $drive move 600 $((h / 2)); sleep 0.8
  import -window root -crop "${w}x${h}+0+0" "$out/$w-map.png"
  $drive click 600 $((h / 2)); sleep 1             # into the folder under the pointer
  $drive move $((w - 20)) $((h - 10)); sleep 0.5
  import -window root -crop "${w}x${h}+0+0" "$out/$w-map-zoomed.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
SHOTS
echo "space_map_shots: $(ls "$out"/*.png | wc -l) screenshots in $out"
