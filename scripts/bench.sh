#!/usr/bin/env bash
# Builds RV and runs the benchmarks under bench/ on SQLite and on a private PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
BUILD_DIR=${RV_BUILD_DIR:-build}
source scripts/private_pg.sh
for b in "$BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" 2>/dev/null
done
