#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs to build, run and test; skips what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  libsqlite3-dev zlib1g-dev libzip-dev libarchive-dev duktape-dev libsodium-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libxlsxwriter-dev libfreexl-dev
  fonts-wqy-microhei xvfb xauth appstream desktop-file-utils
  dosfstools fusefat
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
