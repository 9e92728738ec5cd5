#!/usr/bin/env bash
# Installs what the tests need, builds every configuration and runs every test:
#   native (Linux, AddressSanitizer and UndefinedBehaviorSanitizer): unit tests, tools, X11
#   fuzz (clang, libFuzzer): the walker-field fuzz target for a bounded time
#   windows-i686, windows-x86_64 (mingw-w64): TOVARIN.SCR for 32- and 64-bit Windows, each with
#     its tests under Wine in Xvfb (a 32-bit and a 64-bit prefix)
#   package (release, no tests): the Debian package, checked with lintian and unpacked with dpkg -x
#   arm64, armhf (Debian's cross compilers): the unit tests under qemu-user, and the ARM
#     programs against the native ones (traces, pictures, the hack under Xvfb)
#   web (Emscripten): the web page in headless Chromium (ctest -L web), against the native
#     build's tovarin-render
#   release: scripts/release.sh's artifacts of HEAD in dist/, signed with keys made for the run,
#     checked, the installers under Wine, the signatures, the apt repository installed from,
#     the release built again from its tarball in another folder (the same sums and
#     signatures) and with the version raised in a clone (the new version everywhere, other
#     sums), and the forge workflows linted
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
step() { printf '\n==== %s\n' "$*"; }

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
# The web page's test waits for its site, built in the web step, the package tests for the
# package and the release, and the cross tests for the ARM builds, made below.
ctest --preset native -j "$jobs" -LE 'web|package|cross'

step "fuzzing the walker field (${TOVARIN_FUZZ_SECONDS:-60} s)"
cmake --preset fuzz -DTOVARIN_FUZZ_SECONDS="${TOVARIN_FUZZ_SECONDS:-60}" >/dev/null
cmake --build --preset fuzz -j "$jobs" --target tovarin_field_fuzz
ctest --preset fuzz

step "Windows builds (32- and 64-bit) and their tests under Wine"
for preset in windows-i686 windows-x86_64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
# The two suites side by side, each in its own prefix and Xvfb display: most of their time is
# spent waiting on Wine and the screen, not computing. Each log is shown whole once both end.
wine_logs=$(mktemp -d)
pids=()
for preset in windows-i686 windows-x86_64; do
  bash tests/win32/wine/run.sh "build/$preset" build/native >"$wine_logs/$preset.log" 2>&1 &
  pids+=($!)
done
wine_failed=0
for i in 0 1; do wait "${pids[i]}" || wine_failed=1; done
for preset in windows-i686 windows-x86_64; do
  printf -- '---- %s under Wine\n' "$preset"
  cat "$wine_logs/$preset.log"
done
rm -rf "$wine_logs"
[ "$wine_failed" -eq 0 ]

step "Debian package"
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
TOVARIN_REQUIRE_INPUTS=1 ctest --preset native -L deb

step "ARM builds: the unit tests under qemu-user, the programs against the native ones"
for arch in arm64 armhf; do
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j "$jobs"
  ctest --preset "$arch" -j "$jobs"
done
TOVARIN_REQUIRE_INPUTS=1 ctest --preset native -j "$jobs" -L cross

step "web page in headless Chromium"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
# The web label of the native build: the page against its own tovarin-render.
TOVARIN_REQUIRE_INPUTS=1 ctest --preset native -L web

step "release: the artifacts, the installers under Wine, a second build"
# Throwaway keys, so that the release is signed as a releaser's is; their agent ends with this
# script.
bash tests/package/make_test_keys.sh build/release-keys
source build/release-keys/env.sh
trap 'gpgconf --kill gpg-agent' EXIT
bash scripts/release.sh
npm ci --prefix tests/package --no-audit --no-fund --loglevel=error
TOVARIN_REQUIRE_INPUTS=1 ctest --preset native -L release
