#!/usr/bin/env bash
# Fuzzes the saved-report reader with libFuzzer for a bounded time (default
# 60 s), starting from the real reports in tests/fuzz/corpus. Fails on a
# crash, a sanitizer report, a leak, an input that takes over 10 s, an allocation
# over 128 MiB or a process over 1 GiB (ASan and the corpus take some 450 MiB).
#   bash scripts/fuzz-reader.sh [seconds]
#
# clang 14 cannot compile libstdc++ 12's <expected>, so the build uses the
# project's GCC with comparison tracing (-fsanitize-coverage=trace-cmp) and
# links libFuzzer's driver from clang's runtime; the fuzzer's value profile
# turns the traced comparisons into its coverage signal.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
libfuzzer=$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | sort -V | tail -n 1)
if [[ -z "$libfuzzer" ]]; then
  echo "libFuzzer not found: install libclang-rt-14-dev (scripts/install-deps.sh)" >&2
  exit 1
fi
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-coverage=trace-cmp"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTIDEWELL_BUILD_TESTS=OFF -DTIDEWELL_BUILD_BENCH=OFF -DTIDEWELL_BUILD_FUZZ=ON \
  -DTIDEWELL_LIBFUZZER="$libfuzzer" >/dev/null
cmake --build build-fuzz --target report_reader_fuzz -j "${JOBS:-2}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/* "$work"/
build-fuzz/tests/fuzz/report_reader_fuzz "$work" -use_value_profile=1 -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=1024 -malloc_limit_mb=128 -detect_leaks=1 -timeout=10 -print_final_stats=1 -artifact_prefix=build-fuzz/
