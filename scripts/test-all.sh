#!/usr/bin/env bash
# Installs what the tests need, builds every configuration and runs every test:
#   native (Linux, AddressSanitizer and UndefinedBehaviorSanitizer): unit tests, tools, X11
#   fuzz (clang, libFuzzer): the walker-field fuzz target for a bounded time
#   windows-i686 (mingw-w64): TOVARIN.SCR, its tests under Wine in Xvfb
#   package (release): the Debian package, checked with lintian and unpacked with dpkg -x
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
step() { printf '\n==== %s\n' "$*"; }

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

step "fuzzing the walker field (${TOVARIN_FUZZ_SECONDS:-60} s)"
cmake --preset fuzz -DTOVARIN_FUZZ_SECONDS="${TOVARIN_FUZZ_SECONDS:-60}" >/dev/null
cmake --build --preset fuzz -j "$jobs" --target tovarin_field_fuzz
ctest --preset fuzz

step "Windows build and tests under Wine"
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "$jobs"
bash tests/wine/run.sh build/windows-i686 build/native

step "Debian package"
cmake --preset release -B build/package -DTOVARIN_BUILD_TESTS=OFF >/dev/null
cmake --build build/package -j "$jobs"
bash tests/x11/package_test.sh build/package
