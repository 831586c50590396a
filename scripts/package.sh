#!/usr/bin/env bash
# Builds RV and rvsuite in a build folder of their own (no tests) and makes the Debian package
# rv_<version>_<arch>.deb with CPack, in that folder (or $RV_PACKAGE_DIR).
#
#   scripts/package.sh                  configures and builds build-package/, then packs it
#   scripts/package.sh --from DIR       packs the programs an existing build folder holds (CI packs
#                                       the build its tests ran on, instead of compiling them again)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${RV_PACKAGE_BUILD_DIR:-build-package}
FROM=""
if [ "${1:-}" = "--from" ]; then
  [ -n "${2:-}" ] && [ -f "$2/CPackConfig.cmake" ] || { echo "package.sh: --from needs a configured build folder" >&2; exit 2; }
  FROM=$2 BUILD_DIR=$2
fi
OUT=${RV_PACKAGE_DIR:-$BUILD_DIR}
if [ -z "$FROM" ]; then
  LAUNCHER=()
  if command -v ccache >/dev/null 2>&1; then
    # The same cache and settings as build.sh, so sources it built already come from the cache.
    LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  fi
  # The compiler flags of build.sh, so the cache serves the sources the test build compiled.
  FLAGS=${RV_CXX_FLAGS_RELWITHDEBINFO:--O2 -g1 -DNDEBUG}
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${RV_BUILD_TYPE:-RelWithDebInfo} -DRV_BUILD_TESTS=OFF \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$FLAGS" \
        "${LAUNCHER[@]}" >/dev/null
  cmake --build "$BUILD_DIR" --target RV rvsuite
else
  cmake --build "$BUILD_DIR" --target RV rvsuite
fi
OUT=$(mkdir -p "$OUT" && cd "$OUT" && pwd)
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$OUT"
rm -rf "$OUT/_CPack_Packages"
DEB=$(ls -1t "$OUT"/rv_*.deb | head -n 1)
# The package holds the programs, the desktop entry, its icon and the README: nothing of the build
# or the tests.
UNEXPECTED=$(dpkg-deb -c "$DEB" | awk '{print $6}' | grep -v '/$' | grep -vxF -e ./usr/bin/rvsuite -e ./usr/lib/rv/RV \
  -e ./usr/lib/rv/rvsuite -e ./usr/lib/rv/rv-board -e ./usr/share/applications/rv.desktop \
  -e ./usr/share/icons/hicolor/scalable/apps/rv.svg -e ./usr/share/doc/rv/README.md || true)
if [ -n "$UNEXPECTED" ]; then
  echo "package.sh: files that do not belong in the package:" >&2
  echo "$UNEXPECTED" >&2
  exit 1
fi
echo "$DEB"
