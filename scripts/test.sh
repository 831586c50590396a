#!/usr/bin/env bash
# Builds RV and runs every test: on SQLite always, and on a private PostgreSQL server that this
# script starts on 127.0.0.1 (a throwaway cluster in a temporary folder) and stops on every exit.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/deps.sh
bash scripts/build.sh

BUILD_DIR=${RV_BUILD_DIR:-build}
source scripts/private_pg.sh

cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" ${RV_CTEST_ARGS:-}
