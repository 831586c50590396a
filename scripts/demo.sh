#!/usr/bin/env bash
# Builds RV and runs it on a demo workstation (./demo) with an embedded SQLite database, started
# the way the suite's menu program starts it: rvsuite stores the connection and the login
# hand-over, then RV goes through its normal start-up (settings file, catalogue, rights check).
# Extra arguments go to the login, e.g. --user 002 --group COUNTER for the clerk without the
# print and delete rights.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

BUILD_DIR=${RV_BUILD_DIR:-build}
DEMO=${RV_DEMO_ROOT:-$(pwd)/demo}
RVSUITE="$BUILD_DIR/bin/rvsuite"

# The demo database is made once; remove the folder for a fresh one (bookings are for the day
# it was made).
if [ ! -f "$DEMO/DAT/demo.db" ]; then
  "$RVSUITE" demo "$DEMO"
fi
cp "$BUILD_DIR/bin/RV" "$DEMO/bin/RV"

LOGIN=("$RVSUITE" login "$DEMO" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running RV on a virtual X screen (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "${LOGIN[@]}"
fi
exec "${LOGIN[@]}"
