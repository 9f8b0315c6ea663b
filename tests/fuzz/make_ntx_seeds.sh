#!/usr/bin/env bash
# Remakes the seed files of fuzz_ntx with the ntx_worker helper of a test build:
#   tests/fuzz/make_ntx_seeds.sh build/dev/bin/ntx_worker
# The keys of record n are the names the fuzz target's table holds for it, so
# that the seeds walk through a table whose records agree with them.
set -euo pipefail
worker=${1:?path of ntx_worker}
out=$(dirname "$0")/seeds/fuzz_ntx
mkdir -p "$out"
rm -f "$out"/*.ntx
"$worker" build "$out/empty.ntx" 0 10         # header and one empty root: 2048 bytes
"$worker" build "$out/one_page.ntx" 20 10     # a root leaf
"$worker" build "$out/two_levels.ntx" 120 20  # a branch root over leaves
"$worker" build "$out/three_levels.ntx" 12 256  # two keys a page
cp "$out/two_levels.ntx" "$out/free_pages.ntx"
"$worker" thin "$out/free_pages.ntx" 4 0      # merges put pages on the free list
cp "$out/one_page.ntx" "$out/stray.ntx"
"$worker" insert "$out/stray.ntx" 5 1         # a second entry for record 5, out of step with it
