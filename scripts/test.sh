#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, then
#  1. the full build (core, GUI, tools, benchmarks) under AddressSanitizer and
#     UBSan, and all its tests, the GUI tests and the workstation processes
#     included, then the layout check (clang-format) and clang-tidy over the core,
#  2. the release build, the Debian package made from it, and its checks,
#  3. a short run of each fuzz target.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
JOBS="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export TAVLEX_NETWORK="${TAVLEX_NETWORK:-none}"
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

echo "== full build and tests, address and undefined-behaviour sanitizers"
cmake -S "$ROOT" -B "$ROOT/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTAVLEX_WERROR=ON -DTAVLEX_BENCH=ON -DTAVLEX_SANITIZE=ON "${LAUNCHER[@]}" >/dev/null
cmake --build "$ROOT/build/test" -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$ROOT/build/test" -j "$JOBS" --output-on-failure --timeout 600

echo "== layout and lint"
"$ROOT/scripts/lint.sh" "$ROOT/build/test"

echo "== release build, Debian package and installation"
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLEX_TESTS=OFF -DTAVLEX_SANITIZE=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build "$ROOT/build/release" -j "$JOBS"
"$ROOT/scripts/check-package.sh" "$ROOT/build/release"

echo "== fuzz targets"
cmake -S "$ROOT" -B "$ROOT/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DTAVLEX_GUI=OFF -DTAVLEX_FUZZ=ON -DTAVLEX_TESTS=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build "$ROOT/build/fuzz" -j "$JOBS"
shopt -s nullglob
for f in "$ROOT"/build/fuzz/bin/fuzz_*; do
  corpus="$ROOT/build/fuzz/corpus/$(basename "$f")"
  mkdir -p "$corpus"
  seeds="$ROOT/tests/fuzz/seeds/$(basename "$f")"
  [ -d "$seeds" ] || seeds=""
  echo "-- $(basename "$f")"
  "$f" -max_total_time="${TAVLEX_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 "$corpus" $seeds 2>&1 | tail -n 3
done
echo "== all tests passed"
