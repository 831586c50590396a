#!/usr/bin/env bash
# Builds RV and runs the benchmarks under bench/ on SQLite and on a private PostgreSQL server.
#   scripts/bench.sh --distance [options of bench/distance.sh]: the board's operations and the
#   night over a delayed link to a private server (as root; see bench/distance.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
BUILD_DIR=${RV_BUILD_DIR:-build}
if [ "${1:-}" = "--distance" ]; then
  shift
  exec bash bench/distance.sh "$@"
fi
source scripts/private_pg.sh
for b in "$BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" 2>/dev/null
done
# The night's scenario: eight boards and the POS on each database (about 3 minutes each).
if [ -x "$BUILD_DIR/bench/friday_night" ]; then
  echo "== friday_night"
  QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/friday_night" 2>/dev/null
fi
