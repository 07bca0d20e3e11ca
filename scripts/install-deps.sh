#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quillstamp need,
# skipping those that are installed already.
set -euo pipefail
packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins
    libexempi-dev libexiv2-dev libheif-dev libde265-dev libraw-dev libopenjp2-7-dev libjxl-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    libgtest-dev libgmock-dev
    libimage-exiftool-perl libraw-bin breeze-icon-theme
    ffmpeg libheif-examples imagemagick strace valgrind openssl
)
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
