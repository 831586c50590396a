#!/usr/bin/env bash
# Builds RV and runs every test: on SQLite always, and on a private PostgreSQL server that this
# script starts on 127.0.0.1 (a throwaway cluster in a temporary folder) and stops on every exit.
#
#   scripts/test.sh              the normal build in ./build (or $RV_BUILD_DIR)
#   scripts/test.sh --sanitize   a second build in ./build-sanitize (or $RV_SANITIZE_BUILD_DIR) with
#                                AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails
#                                the test that made it
#   scripts/test.sh --help
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) SANITIZE=1 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown option $arg (see --help)" >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh

# A warning fails the test run as it fails CI (RV_WERROR=OFF turns that off for a quick look).
WERROR=(-DRV_WERROR=${RV_WERROR:-ON})
T0=$SECONDS
command -v ccache >/dev/null 2>&1 && ccache -z >/dev/null 2>&1 || true
if [ "$SANITIZE" = 1 ]; then
  export RV_BUILD_DIR=${RV_SANITIZE_BUILD_DIR:-build-sanitize}
  # Only what the tests run (the command soak among them): the benchmarks and the showcase are
  # built by the normal pass.
  bash scripts/build.sh -DRV_SANITIZE=ON -DRV_BUILD_EXTRAS=OFF "${WERROR[@]}"
  SUPP=$(pwd)/scripts/sanitizers
  # Leaks are reported at exit of every program; the suppressions name third-party libraries only.
  export ASAN_OPTIONS="suppressions=$SUPP/asan.supp:detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
  export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
else
  bash scripts/build.sh "${WERROR[@]}"
fi

BUILD_SECS=$((SECONDS - T0))
BUILD_DIR=${RV_BUILD_DIR:-build}
source scripts/private_pg.sh

cd "$BUILD_DIR"
status=0
T1=$SECONDS
ctest --output-on-failure -j "${RV_CTEST_JOBS:-$(nproc)}" ${RV_CTEST_ARGS:-} || status=$?
TEST_SECS=$((SECONDS - T1))
if [ "$SANITIZE" = 1 ]; then
  # Programs a test starts (the ticket stand-in, race children, RV itself) report into the test's
  # output without changing its result: any report there fails the pass too.
  LOG=Testing/Temporary/LastTest.log
  if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$LOG"; then
    echo "test.sh: sanitizer findings in programs started by the tests:" >&2
    grep -nE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|^[0-9]+/[0-9]+ Testing:" "$LOG" \
      | grep -B1 -E "Sanitizer|runtime error" >&2
    [ "$status" = 0 ] && status=1
  fi
fi
ccache_line=""
if command -v ccache >/dev/null 2>&1; then
  ccache_line=$(ccache --print-stats 2>/dev/null | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m=$2} END{if(h+m>0) printf ", compiler cache %d hits, %d misses", h, m}')
fi
printf 'test.sh%s: build %dm%02ds, tests %dm%02ds%s\n' "$([ "$SANITIZE" = 1 ] && echo ' --sanitize')" \
  $((BUILD_SECS / 60)) $((BUILD_SECS % 60)) $((TEST_SECS / 60)) $((TEST_SECS % 60)) "$ccache_line"
exit "$status"
