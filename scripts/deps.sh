#!/usr/bin/env bash
# Installs the Debian 12 packages RV needs to build, test and run, when any is missing.
# Idempotent and quiet when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld   # toolchain; compiler cache and a fast linker
  libgtest-dev libgmock-dev                        # tests
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc   # Qt Widgets, SQL drivers
  libxlsxwriter-dev libzip-dev zlib1g-dev          # Excel export; unpacking PDF streams
  libpq-dev                                        # PostgreSQL connection strings read by libpq itself
  postgresql odbc-postgresql                       # the tests' private PostgreSQL server
  sqlite3 libsqlite3-dev                           # inspecting demo and test databases; a second SQLite writer in tests
  xvfb xdotool imagemagick                         # running and screenshotting without a display
  fonts-noto-cjk fonts-arphic-ukai fonts-hanazono fonts-symbola   # Chinese UI and report faces; rare Han (plane 2) and emoji faces
  poppler-utils                                    # reading report PDFs back in tests (pdftotext)
  python3-openpyxl                                 # reading Excel exports back in tests
  qt6-translations-l10n                            # Qt's own dialogs (file, print, colour) in Chinese
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
