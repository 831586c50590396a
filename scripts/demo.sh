#!/usr/bin/env bash
# Builds RV and runs it on a demo workstation (./demo) with an embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

BUILD_DIR=${RV_BUILD_DIR:-build}
DEMO=${RV_DEMO_ROOT:-$(pwd)/demo}
mkdir -p "$DEMO/bin" "$DEMO/DAT" "$DEMO/LOG"
cp "$BUILD_DIR/bin/RV" "$DEMO/bin/RV"
[ -f "$DEMO/DAT/IDPARAM.INI" ] || printf '[PARAM]\r\nCustName=RV Demo\r\nCalendar=YYYY/MM/DD\r\n' > "$DEMO/DAT/IDPARAM.INI"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running RV on a virtual X screen (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$DEMO/bin/RV" "$@"
fi
exec "$DEMO/bin/RV" "$@"
