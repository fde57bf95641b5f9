#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with. Idempotent: when all
# packages are present it only checks them and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n libgl-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev libxrender-dev libxrandr-dev
  libjpeg62-turbo-dev libexif-dev libjpeg-turbo-progs
  libglib2.0-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  fonts-noto-color-emoji
  libsdl2-mixer-dev libmpg123-dev libfluidsynth-dev timgm6mb-soundfont
  libsodium-dev
  libpixman-1-dev
  clang libclang-rt-14-dev clang-format
  g++-aarch64-linux-gnu
  xvfb xauth xdotool x11-utils x11-xserver-utils openbox
  xserver-xorg-core xserver-xorg-video-dummy xterm
  xfwm4 picom dbus-daemon python3
  pulseaudio pulseaudio-utils sox espeak-ng
  xscreensaver-data time
)

# One query for every package (each launch of run.sh and test.sh starts here).
declare -A status
while read -r package state; do
  status[$package]="$state"
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for package in "${PACKAGES[@]}"; do
  [ "${status[$package]:-}" = "install ok installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
