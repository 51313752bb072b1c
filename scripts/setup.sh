#!/usr/bin/env bash
# Installs the Debian packages terramolder needs to build and test. Idempotent: packages that are
# already there are left alone, and apt is only asked when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev
  libsdl2-dev libopenmpt-dev
  sox imagemagick
  clang libclang-rt-14-dev
  libegl-dev libgl1-mesa-dev libgl1-mesa-dri
  qt6-base-dev libsdl2-dev libopenmpt-dev
  xvfb xauth xdotool x11-apps fonts-dejavu-core xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
