#!/usr/bin/env bash
# Installs with apt-get whatever the build, the program and the tests need and is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
      libsqlite3-dev libxlsxwriter-dev libminizip-dev fonts-noto-cjk
      xvfb xauth xfonts-base poppler-utils libbenchmark-dev clang qt6-translations-l10n lunar
      libcups2-dev cups-daemon cups-client printer-driver-cups-pdf)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
