#!/usr/bin/env bash
# Installs what the build, the app and the tests need. Safe to run again: it only
# installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

APT_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-connectivity-dev qt6-svg-dev qt6-tools-dev-tools
  libqt6svg6 qt6-image-formats-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev libzip-dev zip unzip libsndfile1-dev libkissfft-dev
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon
  librsvg2-bin sox libsox-fmt-mp3 lame python3 espeak-ng
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js and npm come from Debian only when the machine has none of its own.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "install: apt packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages: the Lexend fonts and the blob-store emulator for the tests.
if [ ! -x "$here/node_modules/.bin/azurite-blob" ] || [ ! -d "$here/node_modules/@expo-google-fonts/lexend" ]; then
  echo "install: npm packages"
  (cd "$here" && npm install --no-audit --no-fund --loglevel=error)
fi
exit 0
