#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-fuzz (or $RV_FUZZ_BUILD_DIR), apart from the normal
# build, and runs each target for a while from its seeds and what earlier runs found.
#
#   scripts/fuzz.sh [SECONDS]    run each target SECONDS seconds (default 60)
#   scripts/fuzz.sh --build      build only
#
# An input that fails is written to build-fuzz/findings/ and the run stops; keep it as a case of
# the regression table in tests/data/test_connection_string.cpp (FuzzFindingsStayFixed).
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=60
BUILD_ONLY=0
case "${1:-}" in
  --build) BUILD_ONLY=1 ;;
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  '') ;;
  *) SECS=$1 ;;
esac
if ! command -v clang++ >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends clang >/dev/null
fi
bash scripts/deps.sh
DIR=${RV_FUZZ_BUILD_DIR:-build-fuzz}
LAUNCHER=()
command -v ccache >/dev/null 2>&1 && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DRV_FUZZ=ON -DRV_SANITIZE=ON -DRV_BUILD_TESTS=OFF \
      -DRV_BUILD_EXTRAS=OFF -DRV_PCH=OFF "${LAUNCHER[@]}" >/dev/null
TARGETS=(fuzz_connection_string)
cmake --build "$DIR" --target "${TARGETS[@]}"
[ "$BUILD_ONLY" = 1 ] && exit 0

# Qt keeps caches for the life of the process; libFuzzer's leak check would take them for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$DIR/findings"
for t in "${TARGETS[@]}"; do
  name=${t#fuzz_}
  mkdir -p "$DIR/corpus/$name"
  echo "== $t (${SECS}s)"
  "$DIR/fuzz/$t" -max_total_time="$SECS" -print_final_stats=1 -artifact_prefix="$DIR/findings/$name-" \
      -dict="fuzz/$name.dict" "$DIR/corpus/$name" "fuzz/seeds/$name"
done
