#!/usr/bin/env bash
# Builds Tovarin and starts it in a window on the current desktop: on a Wayland session
# (WAYLAND_DISPLAY set) the native Wayland client, on X11 the hack's own window. Without either
# it renders a picture of the saver instead and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset release -DTOVARIN_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -x build/release/wayland/tovarin-wayland ]; then
  exec build/release/wayland/tovarin-wayland --window "$@"
fi
if [ -n "${DISPLAY:-}" ] && [ -x build/release/x11/tovarin ]; then
  exec build/release/x11/tovarin -window "$@"
fi
picture=build/release/tovarin-demo.png
build/release/tools/tovarin-render --width 1280 --height 720 --seed "$(( $(date +%s) & 0xFFFF ))" \
  --ticks 400 --set Girls=10 --out "$picture"
echo "No display to draw on: a picture of the saver is in $picture"
