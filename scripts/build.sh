#!/usr/bin/env bash
# Configures and builds RV into ./build (or $RV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${RV_BUILD_DIR:-build}
# A compiler cache, when the machine has one, makes rebuilds of unchanged sources free.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # ccache takes sources built on a precompiled header only with these relaxations.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  # The cache lives in the user's home, outside the clone, so a fresh clone of the same commit
  # (CI's) builds from what the day's builds left: paths under the clone are hashed relative to it,
  # and the working folder is left out of the hash (debug info then names the first clone's folder).
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
fi
# Line tables are what a backtrace, a sanitizer report and a test failure need; full debug info
# (-g) makes every object and link about half again as slow on a small machine. A developer who
# wants variables in a debugger sets RV_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG".
FLAGS=${RV_CXX_FLAGS_RELWITHDEBINFO:--O2 -g1 -DNDEBUG}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${RV_BUILD_TYPE:-RelWithDebInfo} \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$FLAGS" "${LAUNCHER[@]}" "$@" >/dev/null
cmake --build "$BUILD_DIR"
