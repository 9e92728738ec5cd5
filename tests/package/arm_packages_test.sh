#!/usr/bin/env bash
# The release's ARM packages against its package for this machine:
#   arm_packages_test.sh DIST
# tovarin_VERSION_arm64.deb and tovarin_VERSION_armhf.deb each pass lintian without errors or
# warnings; their control files say what the native package says but for the architecture,
# the sizes and the versions in Depends, which names the same libraries; they hold the same
# files in the same places with the same modes, every file that is no program byte for byte
# the native one; each program is a stripped, hardened ELF file for the architecture's
# processor and ABI, and prints its name and the version when run through qemu-user.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/kit.sh"
dist=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

native_arch=$(dpkg --print-architecture)
native=$(ls "$dist"/tovarin_*_"$native_arch".deb 2>/dev/null | head -1)
[ -f "$native" ] || {
  echo "no package for $native_arch in $dist to compare with"
  exit 1
}
version=$(dpkg-deb -f "$native" Version)
dpkg -x "$native" "$work/$native_arch"

# control DEB: the control file without the fields that differ by architecture, and with
# the names alone of the packages in Depends.
control() {
  dpkg-deb -f "$1" | grep -vE '^(Architecture|Installed-Size|Depends):'
  dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/ *(.*//; s/^ *//' | sort
}
# entries DEB: each entry's mode, owner and path.
entries() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }'; }
control "$native" >"$work/native.control"
entries "$native" >"$work/native.entries"

for arch in arm64 armhf; do
  KIT_CASE=$arch
  deb=$dist/tovarin_${version}_$arch.deb
  [ -f "$deb" ] || {
    fail "no ${deb##*/} in the release"
    continue
  }
  case $arch in
  arm64) machine=AArch64 class=ELF64 loader=/lib/ld-linux-aarch64.so.1 emulator=qemu-aarch64-static
    described="ELF 64-bit LSB pie executable, ARM aarch64" ;;
  armhf) machine=ARM class=ELF32 loader=/lib/ld-linux-armhf.so.3 emulator=qemu-arm-static
    described="ELF 32-bit LSB pie executable, ARM, EABI5" ;;
  esac
  echo "${deb##*/}: $(stat -c %s "$deb") bytes"

  lintian_clean "$deb"

  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] && pass "Architecture: $arch" ||
    fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
  control "$deb" >"$work/$arch.control"
  diff -u "$work/native.control" "$work/$arch.control" >"$work/control.diff" &&
    pass "the native control file, Depends on the same packages: $(dpkg-deb -f "$deb" Depends)" ||
    fail "control file: $(cat "$work/control.diff")"

  entries "$deb" >"$work/$arch.entries"
  diff -u "$work/native.entries" "$work/$arch.entries" >"$work/entries.diff" &&
    pass "the native file list, modes and owners ($(wc -l <"$work/$arch.entries") entries)" ||
    fail "file list: $(cat "$work/entries.diff")"

  dpkg -x "$deb" "$work/$arch"
  programs=$(cd "$work/$arch" && find usr/bin usr/libexec -type f | sort)
  others=$(cd "$work/$arch" && find . -type f ! -path './usr/bin/*' ! -path './usr/libexec/*' | sort)
  [ -n "$others" ] || fail "no files beside the programs"
  differing=
  for file in $others; do cmp -s "$work/$arch/$file" "$work/$native_arch/$file" || differing+=" $file"; done
  [ -z "$differing" ] && pass "every file beside the programs is the native package's" ||
    fail "differ from the native package's:$differing"

  [ -n "$programs" ] || fail "no programs"
  failed_before=$KIT_FAILED
  for program in $programs; do
    file=$work/$arch/$program
    header=$(readelf -h "$file")
    got_machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
    got_class=$(sed -n 's/^ *Class: *//p' <<<"$header")
    [ "$got_machine" = "$machine" ] && [ "$got_class" = "$class" ] ||
      fail "$program: $got_class $got_machine, not $class $machine"
    if [ "$arch" = armhf ]; then
      grep -q 'Flags:.*Version5 EABI.*hard-float ABI' <<<"$header" ||
        fail "$program: not the hard-float EABI: $(grep Flags: <<<"$header")"
    fi
    readelf -l "$file" | grep -qF "[Requesting program interpreter: $loader]" ||
      fail "$program: its loader is not $loader"
    [[ $(file -b "$file") == "$described"*", stripped" ]] || fail "$program: $(file -b "$file")"
    # The control-flow check knows x86 alone; everything else must be there.
    hardening-check --nocfprotection "$file" >"$work/hardening.log" 2>&1 ||
      fail "hardening-check $program: $(tr '\n' ' ' <"$work/hardening.log")"
    said=$("$emulator" "$file" --version 2>&1)
    [ "$said" = "${program##*/} $version" ] ||
      fail "$program --version under $emulator says '$said'"
  done
  [ "$KIT_FAILED" -eq "$failed_before" ] &&
    pass "$(wc -w <<<"$programs") programs: $class $machine, $loader, stripped, hardened, run under $emulator"
done
KIT_CASE=
kit_finish "ARM packages"
