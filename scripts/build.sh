#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/.
#
#   bash scripts/build.sh [run|all]
#     run  only build/tidewell, with only the packages it needs
#     all  (the default) the program, every test suite and the benchmark tools
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:-all}
case $profile in
  run) extras=OFF; target=(--target tidewell) ;;
  all) extras=ON; target=() ;;
  *) echo "build: unknown profile '$profile' (run or all)" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh "$profile"
bash scripts/fetch-sources.sh imgui
cmake --preset native -DTIDEWELL_BUILD_TESTS=$extras -DTIDEWELL_BUILD_BENCH=$extras >/dev/null
cmake --build --preset native "${target[@]}"
