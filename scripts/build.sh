#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
#
#   bash scripts/build.sh [run|tests|all]
#     run    only build/tidewell, with only the packages it needs
#     tests  the program and every test suite
#     all    (the default) the program, every test suite and the benchmark tools
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:-all}
case $profile in
  run) tests=OFF; bench=OFF; packages=run; target=(--target tidewell) ;;
  tests) tests=ON; bench=OFF; packages=all; target=() ;;
  all) tests=ON; bench=ON; packages=all; target=() ;;
  *) echo "build: unknown profile '$profile' (run, tests or all)" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh "$packages"
bash scripts/fetch-sources.sh imgui
cmake --preset native -DTIDEWELL_BUILD_TESTS=$tests -DTIDEWELL_BUILD_BENCH=$bench >/dev/null
cmake --build --preset native "${target[@]}"
