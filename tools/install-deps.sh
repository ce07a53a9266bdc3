#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the real-host checks need.
set -euo pipefail
packages=(
    build-essential cmake pkg-config clang-14 clang-format-14 libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libcairo2-dev libpixman-1-dev libpng-dev zlib1g-dev libfreetype-dev libfontconfig-dev libx11-dev
    libtinyxml-dev libsndfile1-dev libebur128-dev
    fonts-roboto fonts-dejavu-core fonts-dejavu-extra fonts-dseg
    xvfb xauth xdotool x11-utils imagemagick espeak-ng sox ardour
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
