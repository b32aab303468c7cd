#!/usr/bin/env bash
# Fetches the Debian source packages that the build compiles itself (for the
# Windows target, which has no Debian binaries), checks each original
# tarball against its pinned SHA-256 and unpacks it into .cache/sources/,
# which git ignores. Idempotent: an unpacked package is not fetched again.
#
#   bash scripts/fetch-sources.sh PACKAGE...   (utf8proc, imgui, fribidi)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A version=(
  [utf8proc]=2.8.0-1
  [imgui]=1.86+ds-1
  [fribidi]=1.0.8-2.1
)
declare -A upstream=(
  [utf8proc]=2.8.0
  [imgui]=1.86
  [fribidi]=1.0.8
)
declare -A orig_sha256=(
  [utf8proc]=a0a60a79fe6f6d54e7d411facbfcc867a6e198608f2cd992490e46f04b1bcecc
  [imgui]=0dace0e8e57d298eb6e93af12dc19420cb96330832f6495c733b90aeeef11f64
  [fribidi]=94c7b68d86ad2a9613b4dcffe7bbeb03523d63b5b37918bdf2e4ef34195c1e6c
)

cache=$PWD/.cache/sources
mkdir -p "$cache"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

enable_source_index() {
  local list=/etc/apt/sources.list.d/tidewell-deb-src.sources
  if [ ! -f "$list" ]; then
    "${sudo[@]}" tee "$list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  "${sudo[@]}" apt-get update -qq
}

index_ready=0
for package in "$@"; do
  target=$cache/$package-${upstream[$package]}
  [ -f "$target/.unpacked" ] && continue
  if [ $index_ready -eq 0 ]; then
    enable_source_index
    index_ready=1
  fi
  work=$(mktemp -d)
  chmod 0777 "$work"
  chown _apt "$work" 2>/dev/null || true
  (cd "$work" && apt-get source --download-only -qq "$package=${version[$package]}")
  orig=$(ls "$work"/"${package}"_*.orig.tar.* | head -n 1)
  actual=$(sha256sum "$orig" | cut -d' ' -f1)
  if [ "$actual" != "${orig_sha256[$package]}" ]; then
    echo "fetch-sources: $package: checksum mismatch ($actual)" >&2
    rm -rf "$work"
    exit 1
  fi
  rm -rf "$target"
  mkdir -p "$target"
  tar -xf "$orig" -C "$target" --strip-components=1
  touch "$target/.unpacked"
  rm -rf "$work"
  echo "fetch-sources: $package ${upstream[$package]} ready in $target" >&2
done
