#!/usr/bin/env bash
# Installs the Debian packages the build, the platform layer and the tests need.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev libfreetype-dev libfontconfig-dev libpng-dev libsdl2-dev libx11-dev libsodium-dev
  fonts-wqy-microhei xvfb imagemagick gdb
  libgif-dev libexpat1-dev libssl-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
