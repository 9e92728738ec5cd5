#!/usr/bin/env bash
# Installs the Debian 12 packages Tovarin needs: `install-deps.sh run` for building and running
# the saver, `install-deps.sh test` for building everything and running every test (adds the
# mingw-w64 cross compiler, Wine, clang, Xvfb, Emscripten, Chromium and the rest).
#
# Only missing packages are installed, so with everything there it needs neither root nor
# sudo. When something is missing it installs it as root, or through sudo; with neither it
# names the missing packages and the command that installs them, and fails.
set -euo pipefail

mode=${1:-test}
case $mode in
run | test) ;;
*)
  echo "usage: $0 [run | test]" >&2
  exit 2
  ;;
esac

run_packages=(build-essential cmake ninja-build pkg-config libpng-dev libgif-dev libx11-dev libxext-dev libxrandr-dev
  libwayland-dev libwayland-bin wayland-protocols)
test_packages=(
  clang libclang-rt-14-dev clang-format googletest libgtest-dev libbenchmark-dev
  libxres-dev xvfb x11-utils x11-xserver-utils xdotool imagemagick python3 locales xscreensaver lintian file
  g++-mingw-w64-i686-win32 mingw-w64-tools wine wine32:i386 wine64 fonts-wine fonts-ipafont-gothic
  fonts-noto-cjk
  g++-mingw-w64-x86-64-win32 libxinerama1:i386 libxrandr2:i386
  emscripten chromium nodejs
  wixl msitools faketime zip unzip devscripts diffoscope-minimal
  sway swayidle swaylock grim wtype
)
# The web tests' npm: Debian's package, unless the installed Node.js brings its own (NodeSource's
# nodejs provides npm and conflicts with Debian's package).
command -v npm >/dev/null 2>&1 || test_packages+=(npm)

packages=("${run_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")

# Wine's 32-bit half comes from the i386 architecture.
add_i386=false
if [ "$mode" = test ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_i386=true
fi

missing=()
for package in "${packages[@]}"; do
  # "ii" (or "hi", held): installed and configured.
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ "${status:1:1}" = i ] || missing+=("$package")
done
if [ "${#missing[@]}" -eq 0 ] && ! $add_i386; then
  exit 0
fi

commands=()
$add_i386 && commands+=("dpkg --add-architecture i386")
commands+=("apt-get update -qq" "apt-get install -y -qq --no-install-recommends ${missing[*]}")

explain() {
  {
    echo "install-deps.sh: ${#missing[@]} Debian package(s) missing: ${missing[*]}"
    $add_i386 && echo "install-deps.sh: the i386 architecture is not enabled (Wine needs it)"
    echo "Install them as root with:"
    for command in "${commands[@]}"; do echo "  $command"; done
  } >&2
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  explain
  exit 1
fi
echo "install-deps.sh: installing ${missing[*]}" >&2
for command in "${commands[@]}"; do
  # shellcheck disable=SC2086 # each command is split into its words on purpose
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive $command >/dev/null; then
    explain
    exit 1
  fi
done
