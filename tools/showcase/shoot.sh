#!/usr/bin/env bash
# Takes a screenshot of showcase entries on a virtual 1024x768 screen.
#   tools/showcase/shoot.sh [name...]      (all entries when no name is given)
# Environment: RV_BUILD_DIR (default build), SHOTS (default shots), XDISPLAY (default: the first
# free display from :90 on; the script never draws on a display it did not start).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${RV_BUILD_DIR:-build}
SHOTS=${SHOTS:-shots}
if [ -z "${XDISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then XDISPLAY=":$n"; break; fi
  done
fi
mkdir -p "$SHOTS"
Xvfb "$XDISPLAY" -screen 0 1024x768x24 >/dev/null 2>&1 &
XPID=$!
trap 'kill "$XPID" 2>/dev/null || true' EXIT
export DISPLAY=$XDISPLAY
export QT_QPA_PLATFORM=xcb
sleep 1
kill -0 "$XPID" 2>/dev/null || { echo "Xvfb could not start on $XDISPLAY" >&2; exit 1; }
names=("$@")
if [ ${#names[@]} -eq 0 ]; then mapfile -t names < <(QT_QPA_PLATFORM=offscreen "$BUILD/bin/showcase" --list); fi
for name in "${names[@]}"; do
  "$BUILD/bin/showcase" "$name" &
  P=$!
  sleep 2
  import -window root "$SHOTS/$name.png"
  kill "$P" 2>/dev/null || true
  wait "$P" 2>/dev/null || true
  echo "$SHOTS/$name.png"
done
