#!/usr/bin/env bash
# Installs the Debian 12 packages Tovarin needs: `install-deps.sh run` for building and running
# the saver, `install-deps.sh test` for building everything and running every test (adds the
# mingw-w64 cross compiler, Wine, clang, Xvfb and the rest).
set -euo pipefail

mode=${1:-test}
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi

run_packages=(build-essential cmake ninja-build pkg-config libpng-dev libx11-dev libxext-dev)
test_packages=(
  clang libclang-rt-14-dev clang-format googletest libgtest-dev libbenchmark-dev
  libxres-dev xvfb x11-utils xdotool imagemagick python3 locales
  g++-mingw-w64-i686-win32 mingw-w64-tools wine wine32:i386 wine64 fonts-wine fonts-ipafont-gothic
)

export DEBIAN_FRONTEND=noninteractive
packages=("${run_packages[@]}")
if [ "$mode" = test ]; then
  packages+=("${test_packages[@]}")
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
