#!/usr/bin/env bash
# Installs the Debian packages Tidewell needs. Idempotent: it asks apt only
# when something is missing.
#
#   bash scripts/install-deps.sh [run|all|bench]
#     run  what building and running the Linux program needs
#     all  (the default) also the tests, the Windows cross-build and Wine
#     bench  the other programs the benchmarks time beside Tidewell
set -euo pipefail
profile=${1:-all}

run_packages=(
  cmake ninja-build g++ pkg-config   # toolchain
  ccache                             # compiler cache (.cache/ccache): a second build compiles only what changed
  libutf8proc-dev                    # Unicode lower-casing
  libfribidi-dev                     # right-to-left names in display order, Arabic letters joined
  nlohmann-json3-dev                 # reads saved reports back (header-only, so the Windows build uses it too)
  libxxhash-dev                      # hashes files when looking for duplicates (header-only use, both targets)
  libglfw3-dev libgl-dev             # the window (GLFW, OpenGL through Mesa)
  libfontconfig-dev fonts-open-sans fonts-dejavu-core  # its fonts
  zenity xdg-utils                   # folder picker, save dialog, error box; file manager
  xz-utils dpkg-dev                  # fetches and unpacks Debian source packages (Dear ImGui)
)
test_packages=(
  libgtest-dev googletest            # tests (and GoogleTest sources for the Windows build)
  util-linux                         # setpriv, for tests that drop root
  e2fsprogs                          # mkfs.ext4, for the Trash test on a volume without birth time
  trash-cli                          # a Trash client that must list and restore what the cleanup moved
  time                               # /usr/bin/time -v in the benchmark
  xvfb xauth imagemagick             # window tests: a virtual display and screenshots
  fonts-droid-fallback fonts-symbola # names in every script: Chinese and Japanese, symbols and emoji
  fonts-baekmuk fonts-lohit-deva     # Korean, Devanagari
  g++-mingw-w64-x86-64-posix         # the Windows x64 cross-build
  wine wine64                        # runs the Windows tests
  libclang-rt-14-dev                 # libFuzzer's driver for the report reader's fuzz target
)

bench_packages=(
  time                               # /usr/bin/time -v
  jdupes rdfind fdupes               # duplicate finders the duplicates benchmark runs beside Tidewell
  trash-cli                          # trash-put, which the Trash benchmark times beside the cleanup
  valgrind                           # counts the scan's instructions (bench/scan_instructions.sh)
)

case $profile in
  run) packages=("${run_packages[@]}") ;;
  bench) packages=("${bench_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "install-deps: unknown profile '$profile' (run, all or bench)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
