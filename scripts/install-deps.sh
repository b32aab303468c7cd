#!/usr/bin/env bash
# Installs the Debian packages Tidewell builds and tests with. Idempotent:
# it asks apt only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config   # toolchain
  libutf8proc-dev                    # Unicode lower-casing
  libgtest-dev googletest            # tests (and GoogleTest sources for the Windows build)
  util-linux                         # setpriv, for tests that drop root
  time                               # /usr/bin/time -v in the benchmark
  libglfw3-dev libgl-dev             # the window (GLFW, OpenGL through Mesa)
  libfontconfig-dev fonts-open-sans fonts-dejavu-core  # its fonts
  zenity xdg-utils                   # folder picker, save dialog, error box; file manager
  xvfb xauth imagemagick             # window tests: a virtual display and screenshots
  g++-mingw-w64-x86-64-posix         # the Windows x64 cross-build
  wine wine64                        # runs the Windows tests
  xz-utils dpkg-dev                  # fetches and unpacks Debian source packages
)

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
