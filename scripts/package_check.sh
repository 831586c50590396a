#!/usr/bin/env bash
# Makes the Debian package, installs it on this machine with apt as a restaurant would, and runs
# the installed programs: a demo workstation made by the installed rvsuite, a headless booking list
# from its RV, and the versions. Removing the package afterwards must leave the workstation alone.
# Run as root (or with sudo); the package is removed again at the end, also on failure.
#
#   scripts/package_check.sh              package.sh, then the checks
#   scripts/package_check.sh --from DIR   package.sh --from DIR (packs an existing build), then the checks
#   scripts/package_check.sh FILE.deb     the checks on a package made already
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ $# -ge 1 ] && [ "${1%.deb}" != "$1" ]; then
  DEB=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  DEB=$(bash scripts/package.sh "$@" | tail -n 1)
fi
[ -f "$DEB" ] || { echo "package_check.sh: no package at $DEB" >&2; exit 1; }
echo "package_check.sh: $DEB"

# Nothing of the build or the tests in it.
if dpkg-deb -c "$DEB" | awk '{print $6}' | grep -E '(^|/)(tests?|build[^/]*|CMakeFiles|testhome)(/|$)|\.(o|a|cmake|h|cpp)$'; then
  echo "package_check.sh: build or test files in the package" >&2
  exit 1
fi

WORK=$(mktemp -d /tmp/rv-package-check.XXXXXX)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq rv >/dev/null 2>&1 || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# apt resolves the Depends line: a wrong package name fails here.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$DEB" >/dev/null
installed=1
dpkg-query -W -f='${Status} ${Version}\n' rv

version=$(/usr/bin/rvsuite --version)
echo "installed: $version; $(/usr/lib/rv/RV --version)"
grep -q '^Exec=' /usr/share/applications/rv.desktop
[ -f /usr/share/icons/hicolor/scalable/apps/rv.svg ]

ROOT=$WORK/ws1
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR"
export HOME=$HOME_DIR XDG_CONFIG_HOME=$HOME_DIR/.config QT_QPA_PLATFORM=offscreen
/usr/bin/rvsuite demo "$ROOT" >/dev/null
/usr/bin/rvsuite login "$ROOT" --user 001 --group MANAGER --keep >/dev/null
today=$(date +%Y/%m/%d)
"$ROOT/bin/RV" --report detail --date "$today" --pdf "$WORK/detail.pdf"
head -c 5 "$WORK/detail.pdf" | grep -q '%PDF-' || { echo "package_check.sh: the report is not a PDF" >&2; exit 1; }
if command -v pdftotext >/dev/null 2>&1; then
  pdftotext "$WORK/detail.pdf" - | grep -q . || { echo "package_check.sh: the report PDF holds no text" >&2; exit 1; }
fi
/usr/bin/rvsuite doctor "$ROOT" || true   # a fresh demo has no backup yet: shown, not judged

# Removing the package leaves the workstation and its database.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq rv >/dev/null
installed=0
[ ! -e /usr/bin/rvsuite ] || { echo "package_check.sh: rvsuite left after removal" >&2; exit 1; }
[ -x "$ROOT/bin/RV" ] && [ -n "$(ls "$ROOT"/DAT)" ] || { echo "package_check.sh: removal touched the workstation" >&2; exit 1; }
echo "package_check.sh: installed, ran and removed $(basename "$DEB")"
