#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # UI and core
  qt6-base-dev qt6-base-dev-tools libqt6serialport6-dev qt6-qpa-plugins libgl-dev
  # network clients, backup archive, rig control
  libcurl4-openssl-dev libzip-dev libhamlib-dev libhamlib-utils
  # sound-card modem
  libfftw3-dev libliquid-dev portaudio19-dev
  # tests, peers and benchmarks
  libbenchmark-dev libgtest-dev
  python3 python3-pyftpdlib python3-aiosmtpd python3-pyhamtools geographiclib-tools
  curl poppler-utils tshark minimodem fonts-dejavu-core fonts-liberation2 xvfb xauth
  # entity data source
  hamradio-files
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
