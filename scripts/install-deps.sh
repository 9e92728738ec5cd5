#!/usr/bin/env bash
# Installs the Debian 12 packages Tovarin needs: `install-deps.sh run` for building and running
# the saver, `install-deps.sh release` for scripts/release.sh (adds the mingw-w64 cross
# compiler, the installer tools, Emscripten, zip and the signing tools), `install-deps.sh test`
# for building everything and running every test (adds to the release's Wine, clang, Xvfb,
# Chromium, qemu-user and the rest). The release's ARM packages need the arm64 and armhf
# architectures, the tests also i386.
#
# Only missing packages are installed, so with everything there it needs neither root nor
# sudo. When something is missing it installs it as root, or through sudo; with neither it
# names the missing packages and the command that installs them, and fails.
set -euo pipefail

mode=${1:-test}
case $mode in
run | release | test) ;;
*)
  echo "usage: $0 [run | release | test]" >&2
  exit 2
  ;;
esac

run_packages=(build-essential cmake ninja-build pkg-config libpng-dev libgif-dev libx11-dev libxext-dev libxrandr-dev
  libwayland-dev libwayland-bin wayland-protocols)
# The release's builds with the tests off, the installers (python3 names their codes, faketime
# dates them), the zips, CPack's library dependencies (file), the source tarball, signing and
# the apt repository.
release_packages=(git python3 file g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 emscripten
  wixl msitools faketime zip gnupg openssl osslsigncode apt-utils)
test_packages=(
  clang libclang-rt-14-dev clang-format googletest libgtest-dev libbenchmark-dev
  libxres-dev xvfb x11-utils x11-xserver-utils xdotool imagemagick locales xscreensaver lintian
  mingw-w64-tools wine wine32:i386 wine64 fonts-wine fonts-ipafont-gothic
  libxinerama1:i386 libxrandr2:i386
  chromium nodejs
  fonts-noto-cjk
  unzip devscripts diffoscope-minimal
  sway swayidle swaylock grim wtype
)
# The web tests' npm: Debian's package, unless the installed Node.js brings its own (NodeSource's
# nodejs provides npm and conflicts with Debian's package).
command -v npm >/dev/null 2>&1 || test_packages+=(npm)

# The ARM packages: Debian's cross compilers and, beside the build machine's, the libraries
# the Linux programs link of each ARM architecture; their tests add GoogleTest of each and
# qemu-user to run what they build.
arm_architectures=(arm64 armhf)
release_packages+=(crossbuild-essential-arm64 crossbuild-essential-armhf)
test_packages+=(qemu-user-static)
for arch in "${arm_architectures[@]}"; do
  release_packages+=("libstdc++6:$arch" "libpng-dev:$arch" "libgif-dev:$arch" "libx11-dev:$arch"
    "libxext-dev:$arch" "libxrandr-dev:$arch" "libwayland-dev:$arch")
  test_packages+=("libgtest-dev:$arch")
done

packages=("${run_packages[@]}")
[ "$mode" = run ] || packages+=("${release_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")

# The foreign architectures: the ARM libraries come from theirs, Wine's 32-bit half from i386.
foreign=()
[ "$mode" = run ] || foreign+=("${arm_architectures[@]}")
[ "$mode" = test ] && foreign+=(i386)
add_architectures=()
for arch in "${foreign[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || add_architectures+=("$arch")
done

missing=()
for package in "${packages[@]}"; do
  # "ii" (or "hi", held): installed and configured.
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ "${status:1:1}" = i ] || missing+=("$package")
done
if [ "${#missing[@]}" -eq 0 ] && [ "${#add_architectures[@]}" -eq 0 ]; then
  exit 0
fi

commands=()
for arch in "${add_architectures[@]}"; do commands+=("dpkg --add-architecture $arch"); done
commands+=("apt-get update -qq" "apt-get install -y -qq --no-install-recommends ${missing[*]}")

explain() {
  {
    echo "install-deps.sh: ${#missing[@]} Debian package(s) missing: ${missing[*]}"
    [ "${#add_architectures[@]}" -eq 0 ] ||
      echo "install-deps.sh: architecture(s) not enabled: ${add_architectures[*]} (the ARM builds, Wine)"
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
