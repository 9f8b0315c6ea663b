#!/usr/bin/env bash
# Checks the layout of every C++ file against .clang-format, and runs the
# checks of .clang-tidy over the core. Usage: scripts/lint.sh BUILD_DIR
# (a configured build directory with compile_commands.json).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:?usage: lint.sh BUILD_DIR}"
cd "$ROOT"

echo "-- clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

echo "-- clang-tidy (core)"
# GCC-only warning options in the compile commands mean nothing to clang.
run-clang-tidy -p "$BUILD" -quiet -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
  "$ROOT/src/(util|store|netware|identity|status|admin|reports|shell)/[^/]*\.cpp$" >"$BUILD/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$BUILD/clang-tidy.log" | sort -u
  echo "clang-tidy found faults (whole output: $BUILD/clang-tidy.log)"
  exit 1
}
