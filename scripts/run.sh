#!/usr/bin/env bash
# Installs what is missing, builds Tavlex and starts the board.
# Usage: scripts/run.sh [DATADIR]
# Without DATADIR the board runs on a demo data directory that is made on first run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
BUILD="$ROOT/build/release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target tavlex tavlexctl

DATA="${1:-}"
if [ -z "$DATA" ]; then
  DATA="${XDG_DATA_HOME:-$HOME/.local/share}/tavlex/demo"
  if [ ! -e "$DATA/SYST.DB" ]; then
    mkdir -p "$DATA"
    "$BUILD/bin/tavlexctl" "$DATA" demo
    echo "Made a demo data directory in $DATA"
  fi
fi
exec "$BUILD/bin/tavlex" "$DATA"
