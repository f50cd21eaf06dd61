#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
# When every package is already there it does nothing else, so an ordinary user can build
# and run offline; only a missing package calls apt-get (as root, or through sudo).
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # UI and core
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-qpa-plugins libgl-dev
  # Qt's own Spanish texts (standard buttons, file dialogs)
  qt6-translations-l10n
  # network clients, backup archive, rig control
  libcurl4-openssl-dev libzip-dev libhamlib-dev libhamlib-utils
  # sound-card modem
  libfftw3-dev libliquid-dev portaudio19-dev
  # tests, peers and benchmarks
  libbenchmark-dev libgtest-dev
  python3 python3-pyftpdlib python3-aiosmtpd python3-pyhamtools geographiclib-tools
  curl openssl poppler-utils tshark unrtf minimodem fonts-dejavu-core fonts-liberation2 xvfb xauth
  # fuzzing the readers (scripts/fuzz.sh)
  clang-14 libclang-rt-14-dev clang-format
  # an ADIF reader written by others (adif-parser-ts from npm) reads our export back
  nodejs npm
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
