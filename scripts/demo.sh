#!/usr/bin/env bash
# Builds RV and runs it on a demo workstation (./demo) with an embedded SQLite database, started
# the way the suite's menu program starts it: rvsuite stores the connection and the login
# hand-over, then RV goes through its normal start-up (settings file, catalogue, rights check).
# Extra arguments go to the login, e.g. --user 002 --group COUNTER for the clerk without the
# print and delete rights. --site first runs the site edition on its own workstation (./demo-site):
# the booking dialog with member lookup, and the stand-in ticket program for the booking list.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

SITE=()
if [ "${1:-}" = "--site" ]; then SITE=(--site); shift; fi

BUILD_DIR=${RV_BUILD_DIR:-build}
if [ ${#SITE[@]} -gt 0 ]; then DEMO=${RV_DEMO_ROOT:-$(pwd)/demo-site}; else DEMO=${RV_DEMO_ROOT:-$(pwd)/demo}; fi
RVSUITE="$(cd "$BUILD_DIR/bin" && pwd)/rvsuite"

# The demo database is made once; remove the folder for a fresh one (bookings are for the day
# it was made).
if [ ! -f "$DEMO/DAT/demo.db" ]; then
  "$RVSUITE" demo "$DEMO" "${SITE[@]}"
fi
cp "$BUILD_DIR/bin/RV" "$DEMO/bin/RV"

LOGIN=("$RVSUITE" login "$DEMO" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running RV on a virtual X screen (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "${LOGIN[@]}"
fi
exec "${LOGIN[@]}"
