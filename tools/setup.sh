#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: tools/setup.sh [bench]   ("bench" adds the heavy reference libraries of the benchmarks)
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libglu1-mesa-dev
  libfreetype-dev libvorbis-dev libogg-dev libopenjp2-7-dev libopenjp2-tools
  zlib1g-dev libpng-dev liblua5.4-dev libxmp-dev fonts-dejavu-core
  xvfb xdotool x11-apps python3
)
if [ "${1:-}" = bench ]; then
  packages+=(libcgal-dev libftgl-dev libdeflate-dev libspng-dev libluajit-5.1-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
