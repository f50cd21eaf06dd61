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
  libfftw3-dev libliquid-dev portaudio19-dev libasound2-dev libjack-jackd2-dev
  # Qt's CMake files look for xkbcommon (and say so at every configure without it)
  libxkbcommon-dev
  # tests, peers and benchmarks
  libbenchmark-dev libgtest-dev
  # the real program ended by signals on a desktop of its own (session and accessibility buses)
  dbus-daemon at-spi2-core
  python3 python3-pyftpdlib python3-aiosmtpd python3-pyhamtools geographiclib-tools
  curl openssl poppler-utils tshark unrtf minimodem fonts-dejavu-core fonts-liberation2 xvfb xauth
  # a real sound device for the modem tests and the gap benchmark: a PulseAudio null sink, and load
  pulseaudio pulseaudio-utils stress-ng
  # a station whose clock steps back in the sharing journey benchmark
  libfaketime faketime
  # fuzzing the readers (scripts/fuzz.sh)
  clang-14 libclang-rt-14-dev clang-format
  # entity data source
  hamradio-files
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js and npm run an ADIF reader written by others (adif-parser-ts) over our export.
# A machine may already have them from another source, whose node conflicts with Debian's
# npm package: they are asked for only when the commands are missing, and the test that
# uses them skips without them, so they never stop a build.
optional=()
command -v node > /dev/null 2>&1 || optional+=(nodejs)
command -v npm > /dev/null 2>&1 || optional+=(npm)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ ${#optional[@]} -gt 0 ]; then
  $SUDO apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ ${#optional[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${optional[@]}" ||
    echo "install-deps: ${optional[*]} not installed; the test that reads our ADIF with adif-parser-ts will skip"
fi
