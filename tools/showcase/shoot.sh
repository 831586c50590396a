#!/usr/bin/env bash
# Takes a 1024x768 screenshot of every showcase entry under a private Xvfb display.
#   tools/showcase/shoot.sh [build-dir] [out-dir] [entry...]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
OUT=${2:-$BUILD/showcase-shots}
shift $(( $# > 2 ? 2 : $# ))
BIN=$BUILD/bin/showcase
DISPLAY_NO=${SHOWCASE_DISPLAY:-:98}
mkdir -p "$OUT"
Xvfb "$DISPLAY_NO" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB' EXIT
sleep 1
entries=("$@")
if [ ${#entries[@]} -eq 0 ]; then
  mapfile -t entries < <(QT_QPA_PLATFORM=offscreen "$BIN" --list)
fi
for e in "${entries[@]}"; do
  DISPLAY=$DISPLAY_NO QT_QPA_PLATFORM=xcb "$BIN" "$e" --shot "$OUT/$e.png"
  echo "$OUT/$e.png"
done
